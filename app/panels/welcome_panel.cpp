/*
 * Builds the welcome panel in the model's language, with text that fits where Solvane is found,
 * and shows it when the model emits welcomeDue. makeWelcomePanel only builds the window and ties
 * its buttons and the close request to two callbacks. WelcomePanel supplies those callbacks,
 * places the window clear of the app window and drops it on any answer. The callbacks hold guarded
 * pointers, so they do nothing once the model or the WelcomePanel is gone.
 */
#include "app/panels/welcome_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/awake_model.h"
#include "app/panels/floating_panel.h"
#include "interface/fenn_icons.h"
#include "interface/fenn_text_style.h"

namespace solvane {

namespace {

// Both window cases share the second title; only the body text tells them apart.
std::string welcomeTitle(const AppLanguage& L, WelcomeHome home) {
  if (home == WelcomeHome::tray)
    return L("Solvane is in your system tray", "Solvane nằm trong khay hệ thống");
  return L("Solvane opens in its own window", "Solvane mở trong cửa sổ riêng");
}

std::string welcomeBody(const AppLanguage& L, WelcomeHome home) {
  switch (home) {
    case WelcomeHome::tray:
      return L(
          "Look for the sun icon in the system tray. Click it to keep your computer awake — "
          "for a while, until downloads finish, or while your AI agents work. It also shows your "
          "battery and can add an easy-to-read battery icon (Settings).",
          "Tìm biểu tượng mặt trời trong khay hệ thống. Bấm vào để giữ máy thức — trong "
          "một lúc, tới khi tải xong, hoặc khi AI agent đang làm việc. Solvane cũng hiện pin và có "
          "thể thêm biểu tượng pin kiểu cũ dễ đọc (Cài đặt).");
    case WelcomeHome::windowUntilAppIndicator:
      return L(
          "This desktop shows no tray icons yet, so the Solvane window stands in for the sun icon. "
          "Turn on GNOME's AppIndicator extension (the button in the window) to put Solvane in the "
          "top bar. Use it to keep your computer awake — for a while, until downloads finish, or "
          "while your AI agents work.",
          "Màn hình làm việc này chưa hiện biểu tượng trong khay, nên cửa sổ Solvane thay cho biểu "
          "tượng mặt trời. Bật tiện ích AppIndicator của GNOME (nút trong cửa sổ) để Solvane hiện "
          "trên thanh trên cùng. Dùng nó để giữ máy thức — trong một lúc, tới khi tải xong, hoặc "
          "khi AI agent đang làm việc.");
    case WelcomeHome::window:
      // Leaves the switch for the return below, which thus also serves as the fallback for any
      // other value.
      break;
  }
  return L(
      "This desktop has no system tray, so the Solvane window stands in for the sun icon; open "
      "Solvane from the application menu to bring it back. Use it to keep your computer awake — "
      "for a while, until downloads finish, or while your AI agents work. It also shows your battery.",
      "Màn hình làm việc này không có khay hệ thống, nên cửa sổ Solvane thay cho biểu tượng mặt "
      "trời; mở Solvane từ menu ứng dụng để gọi lại cửa sổ. Dùng nó để giữ máy thức — trong một "
      "lúc, tới khi tải xong, hoặc khi AI agent đang làm việc. Solvane cũng hiện pin.");
}

}  // namespace

// The panel has no parent, so the caller must delete it. Both callbacks must be set: the clicks
// call them without a check, and calling an empty std::function throws.
QWidget* makeWelcomePanel(const AppLanguage& L, WelcomeHome home, std::function<void()> enableLogin,
                          std::function<void()> close) {
  constexpr int kWidth = 420;
  // The least height, not a fixed one: content that needs 240 makes the panel 240 high, while
  // content that needs 190 leaves it at 210.
  constexpr int kHeight = 210;
  // Closed from outside, the panel answers as "Not Now" does.
  auto* panel = new FloatingPanel({.size = {kWidth, kHeight}, .onCloseRequest = close});
  panel->setObjectName(QStringLiteral("welcomePanel"));

  auto* column = new QVBoxLayout(panel);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(10);
  // The panel is taller than its content needs in one language and not the other: keep it centred.
  column->addStretch(1);

  auto* header = new QHBoxLayout;
  header->setSpacing(10);
  header->addWidget(new FennAppIcon(40, panel));
  auto* title = new QLabel(QString::fromStdString(welcomeTitle(L, home)), panel);
  title->setWordWrap(true);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(fennFont(FennTextStyle::headline));
  header->addWidget(title, 1);
  column->addLayout(header);

  auto* body = new QLabel(QString::fromStdString(welcomeBody(L, home)), panel);
  body->setObjectName(QStringLiteral("body"));
  body->setFont(fennFont(FennTextStyle::callout));
  body->setWordWrap(true);
  column->addWidget(body);

  auto* notNow = panelButton(L("Not Now", "Để sau"), "notNow", panel);
  auto* openAtLogin = panelButton(L("Open at Login", "Mở cùng máy"), "openAtLogin", panel);
  column->addLayout(panelButtonRow({notNow, openAtLogin}));
  // Pairs with the stretch at the top. Both have the same weight, so 20 spare pixels are split
  // into about 10 above and 10 below.
  column->addStretch(1);

  // The callback is captured by copy, since the parameter is gone by the time of a click.
  QObject::connect(notNow, &QPushButton::clicked, panel, [close] { close(); });
  QObject::connect(openAtLogin, &QPushButton::clicked, panel, [enableLogin, close] {
    enableLogin();
    close();
  });
  // Return accepts the offer. No cancel button is set, so the panel adds no Escape shortcut.
  panel->setDefaultButton(openAtLogin);
  // Has to come after all content is in the layout, because the wrapped labels decide the height
  // needed at this width.
  panel->fitHeightToContent();
  return panel;
}

// Nothing is shown yet. The functions in `desktop` are called only in show, so they report the
// desktop as it is at that moment.
WelcomePanel::WelcomePanel(AwakeModel& model, WelcomeDesktop desktop, QObject* parent)
    : QObject(parent), model_(model), desktop_(std::move(desktop)) {
  connect(&model, &AwakeModel::welcomeDue, this, &WelcomePanel::show);
}

// Deleted at once rather than with deleteLater, which needs an event loop that may no longer run
// here. With no panel open the pointer is null, and deleting null does nothing.
WelcomePanel::~WelcomePanel() { delete panel_.data(); }

void WelcomePanel::show() {
  // A repeated signal replaces the open panel, and the old one is hidden before the new one is
  // placed.
  close();
  QPointer<WelcomePanel> self(this);
  QPointer<AwakeModel> model(&model_);
  panel_ = makeWelcomePanel(
      model_.language(), desktop_.home(),
      [model] {
        if (model) model->setLaunchAtLogin(true);
      },
      [self] {
        if (self) self->close();
      });
  std::vector<QRect> avoid;
  // A hidden app window is left out, as avoiding it would push the panel off centre for nothing.
  // The frame geometry is used so that the title bar is kept clear too.
  if (QWidget* window = desktop_.appWindow(); window && window->isVisible())
    avoid.push_back(window->frameGeometry());
  presentPanel(panel_, desktop_.wayland, avoid);
}

void WelcomePanel::close() {
  if (!panel_) return;
  QWidget* panel = panel_;
  panel_ = nullptr;
  // Hiding sends no close event; QWidget::close would, and closeEvent would then queue the close
  // callback again.
  panel->hide();
  // Its own button may be what closes it.
  panel->deleteLater();
}

}  // namespace solvane
