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

QWidget* makeWelcomePanel(const AppLanguage& L, std::function<void()> enableLogin,
                          std::function<void()> close) {
  constexpr int kWidth = 420;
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
  auto* title = new QLabel(
      QString::fromStdString(L("Solvane is in your system tray", "Solvane nằm trong khay hệ thống")), panel);
  title->setObjectName(QStringLiteral("title"));
  title->setFont(fennFont(FennTextStyle::headline));
  header->addWidget(title, 1);
  column->addLayout(header);

  auto* body = new QLabel(
      QString::fromStdString(
          L("Look for the sun icon in the system tray. Click it to keep your computer awake — "
            "for a while, until downloads finish, or while your AI agents work. It also shows your "
            "battery and can add an easy-to-read battery icon (Settings).",
            "Tìm biểu tượng mặt trời trong khay hệ thống. Bấm vào để giữ máy thức — trong "
            "một lúc, tới khi tải xong, hoặc khi AI agent đang làm việc. Solvane cũng hiện pin và có "
            "thể thêm biểu tượng pin kiểu cũ dễ đọc (Cài đặt).")),
      panel);
  body->setObjectName(QStringLiteral("body"));
  body->setFont(fennFont(FennTextStyle::callout));
  body->setWordWrap(true);
  column->addWidget(body);

  auto* notNow = panelButton(L("Not Now", "Để sau"), "notNow", panel);
  auto* openAtLogin = panelButton(L("Open at Login", "Mở cùng máy"), "openAtLogin", panel);
  column->addLayout(panelButtonRow({notNow, openAtLogin}));
  column->addStretch(1);

  QObject::connect(notNow, &QPushButton::clicked, panel, [close] { close(); });
  QObject::connect(openAtLogin, &QPushButton::clicked, panel, [enableLogin, close] {
    enableLogin();
    close();
  });
  panel->setDefaultButton(openAtLogin);
  panel->fitHeightToContent();
  return panel;
}

WelcomePanel::WelcomePanel(AwakeModel& model, bool wayland, QObject* parent)
    : QObject(parent), model_(model), wayland_(wayland) {
  connect(&model, &AwakeModel::welcomeDue, this, &WelcomePanel::show);
}

WelcomePanel::~WelcomePanel() { delete panel_.data(); }

void WelcomePanel::show() {
  close();
  QPointer<WelcomePanel> self(this);
  QPointer<AwakeModel> model(&model_);
  panel_ = makeWelcomePanel(
      model_.language(),
      [model] {
        if (model) model->setLaunchAtLogin(true);
      },
      [self] {
        if (self) self->close();
      });
  presentPanel(panel_, wayland_);
}

void WelcomePanel::close() {
  if (!panel_) return;
  QWidget* panel = panel_;
  panel_ = nullptr;
  panel->hide();
  // Its own button may be what closes it.
  panel->deleteLater();
}

}  // namespace solvane
