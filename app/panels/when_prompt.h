// The small panel that asks for the time of a scheduled sleep or shutdown when a desktop action came
// without one (a launcher's action carries no parameters), the way the system asks for a required
// parameter: the intent's title, its summary sentence with the action in place and a field for the
// time in the sentence, then "Cancel" and "Done". The desktop actions open it and run the intent with
// the typed text; cancelling does nothing.
#ifndef SOLVANE_APP_PANELS_WHEN_PROMPT_H_
#define SOLVANE_APP_PANELS_WHEN_PROMPT_H_

#include <QWidget>
#include <functional>
#include <string>

#include "app/app_language.h"
#include "app/intents/app_intents.h"

class QLineEdit;
class QPushButton;

namespace solvane {

class WhenPrompt : public QWidget {
 public:
  // `done` gets the text as typed ("Done" waits for more than blanks); "Cancel", Escape and a close
  // request from the window manager call `cancelled`. Either way the panel closes and deletes itself, once.
  WhenPrompt(const SchedulePowerIntent& intent, const AppLanguage& language,
             std::function<void(std::string)> done, std::function<void()> cancelled);

  QLineEdit* field() const { return field_; }
  QPushButton* doneButton() const { return done_; }
  QPushButton* cancelButton() const { return cancel_; }
  // Centred on the screen (see presentPanel), in front, with the typing focus in the field.
  void present(bool wayland);

 private:
  void finish(bool accepted);

  QLineEdit* field_;
  QPushButton* done_;
  QPushButton* cancel_;
  std::function<void(std::string)> onDone_;
  std::function<void()> onCancelled_;
  bool finished_ = false;
};

}  // namespace solvane

#endif  // SOLVANE_APP_PANELS_WHEN_PROMPT_H_
