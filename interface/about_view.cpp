/*
 * Builds the whole About page once, in the constructor, out of the two records the view keeps.
 * Texts pass through L, which picks the language at the moment a label is made, so showing another
 * language takes a new view. Clicks leave through the functions of the desktop record: a link
 * carries its address with it, while the report and log buttons work theirs out when pressed. The
 * licence group is the one part that changes afterwards, and its open or closed state lives in the
 * widget itself.
 */
#include "interface/about_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/pallis_log.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_steps.h"
#include "interface/fenn_text_style.h"
#include "interface/pallis_form.h"

namespace solvane {

namespace {

// Reads the bytes as UTF-8, which the Vietnamese texts rely on.
QString q(const std::string& text) { return QString::fromStdString(text); }

// A row that is plain text in the callout font.
QLabel* calloutLabel(const std::string& objectName, const std::string& text) {
  auto* label = new QLabel(q(text));
  label->setObjectName(q(objectName));
  label->setFont(fennFont(FennTextStyle::callout));
  label->setWordWrap(true);
  return label;
}

}  // namespace

// One args list serves both languages: the English text marks its places with %@, the Vietnamese
// with numbered ones such as %1$@.
std::string AboutView::L(std::string_view english, std::string_view vietnamese,
                         const std::vector<std::string>& args) const {
  return pallisResolve(english, vietnamese, desktop_.vietnamese, args);
}

// The handler holds its own copies of the opener and the address, so a click reads nothing from
// the view, and passing `this` as context ends the connection with the view. The link is made
// without a parent: the caller has to put it into a row or a layout. The tooltip shows the address
// before the click.
QWidget* AboutView::link(const std::string& objectName, const std::string& title, const QUrl& url) {
  auto* link = new FennLinkButton(q(title));
  link->setObjectName(q(objectName));
  link->setToolTip(url.toDisplayString());
  connect(link, &FennLinkButton::clicked, this, [open = desktop_.openURL, url] { open(url); });
  return link;
}

// Both parameters are moved into the members before the body runs, so the body has to read info_
// and desktop_, not info and desktop.
AboutView::AboutView(PallisAppInfo info, PallisDesktop desktop, QWidget* parent)
    : QWidget(parent), info_(std::move(info)), desktop_(std::move(desktop)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* form = new PallisForm(this);
  column->addWidget(form);

  PallisFormSection* identity = form->addSection();
  auto* header = new QWidget;
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(0, 0, 0, 0);
  headerLine->setSpacing(12);
  headerLine->addWidget(new FennAppIcon(48, header), 0, Qt::AlignVCenter);
  auto* names = new QVBoxLayout;
  names->setSpacing(2);
  auto* name = new QLabel(q(info_.appName), header);
  name->setObjectName(QStringLiteral("appName"));
  QFont title = fennFont(FennTextStyle::title3);
  // The weight is set on a local copy of the font, so other title3 texts keep theirs.
  title.setWeight(QFont::DemiBold);
  name->setFont(title);
  // The maker's name is the same in every language.
  auto* maker = new QLabel(QStringLiteral("Fennick"), header);
  maker->setObjectName(QStringLiteral("maker"));
  maker->setFont(fennFont(FennTextStyle::callout));
  maker->setForegroundRole(QPalette::PlaceholderText);
  names->addWidget(name);
  names->addWidget(maker);
  headerLine->addLayout(names, 1);
  identity->addRow(header);
  auto* version = new QLabel(q(PallisAppInfo::versionOf(desktop_.bundle)));
  version->setObjectName(QStringLiteral("version"));
  version->setForegroundRole(QPalette::PlaceholderText);
  version->setTextInteractionFlags(Qt::TextSelectableByMouse);
  identity->addRow(L("Version", "Phiên bản"), version);

  PallisFormSection* privacy = form->addSection(L("Privacy", "Quyền riêng tư"));
  privacy->addRow(calloutLabel("privacySummary", info_.privacySummary));
  privacy->addRow(link("privacyPolicy", L("Privacy Policy", "Chính sách quyền riêng tư"), info_.privacyURL));

  PallisFormSection* support = form->addSection(L("Support", "Hỗ trợ"));
  auto* report = new QPushButton(q(L("Report a Problem…", "Báo lỗi…")));
  report->setObjectName(QStringLiteral("reportProblem"));
  // Maximum keeps the button from growing past its size hint when the row is wider.
  report->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  connect(report, &QPushButton::clicked, this, [this] {
    desktop_.openURL(info_.problemReportURL(PallisAppInfo::versionOf(desktop_.bundle),
                                            desktop_.operatingSystem(), desktop_.vietnamese));
  });
  // Two to a row, so that Legal shows without scrolling at the settings window's size.
  auto pair = [](QWidget* first, QWidget* second) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    line->addWidget(first);
    line->addWidget(second);
    // The stretch takes the spare width, so the two widgets stay together at the left.
    line->addStretch(1);
    return row;
  };
  auto* logs = new QPushButton(q(L("Show Logs in File Manager", "Mở thư mục log")));
  logs->setObjectName(QStringLiteral("showLogs"));
  logs->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
  // The log's location is asked for at each click, not remembered from when the page was built.
  connect(logs, &QPushButton::clicked, this,
          [this] { desktop_.showFile(PallisLog::shownFileURL(info_.appID)); });
  support->addRow(pair(report, logs));
  support->addRow(pair(link("website", L("Website", "Trang web"), info_.websiteURL),
                       link("email", L("Email %@", "Email %1$@", {info_.supportEmail}),
                            QUrl(q("mailto:" + info_.supportEmail)))));

  PallisFormSection* legal = form->addSection(L("Legal", "Pháp lý"));
  legal->addRow(
      link("terms", L("Terms of Use & Refund Policy", "Điều khoản sử dụng & hoàn tiền"), info_.termsURL));
  // The toggle and its lines share one container, so the form treats them as a single row.
  auto* group = new QWidget;
  auto* groupColumn = new QVBoxLayout(group);
  groupColumn->setContentsMargins(0, 0, 0, 0);
  groupColumn->setSpacing(6);
  licensesToggle_ = new QToolButton(group);
  licensesToggle_->setObjectName(QStringLiteral("licensesToggle"));
  licensesToggle_->setText(q(L("Open-source licenses", "Giấy phép mã nguồn mở")));
  licensesToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  licensesToggle_->setArrowType(Qt::RightArrow);
  licensesToggle_->setAutoRaise(true);
  licenses_ = new QWidget(group);
  licenses_->setObjectName(QStringLiteral("licenses"));
  auto* lines = new QVBoxLayout(licenses_);
  lines->setContentsMargins(20, 0, 0, 0);
  lines->setSpacing(4);
  for (const std::string& line : info_.acknowledgements) {
    // The entries share one object name, so a lookup by name has to expect several.
    QLabel* entry = calloutLabel("acknowledgement", line);
    entry->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lines->addWidget(entry);
  }
  // Hidden explicitly, so that isHidden() is already true at the first click and that click opens
  // the group.
  licenses_->hide();
  connect(licensesToggle_, &QToolButton::clicked, this, [this] {
    // isHidden() tells whether this widget itself was hidden; isVisible() would also be false
    // whenever a parent is not shown. On the first click open is true, the arrow turns down and
    // the lines appear; on the second it is false and both go back.
    const bool open = licenses_->isHidden();
    licensesToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    licenses_->setVisible(open);
  });
  groupColumn->addWidget(licensesToggle_, 0, Qt::AlignLeft);
  groupColumn->addWidget(licenses_);
  legal->addRow(group);
}

}  // namespace solvane
