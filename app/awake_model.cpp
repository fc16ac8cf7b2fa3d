#include "app/awake_model.h"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <QTimer>
#include <algorithm>
#include <cstddef>

#include "engine/agent_lease_rule.h"
#include "engine/agent_leases.h"
#include "engine/clock_texts.h"
#include "engine/time_texts.h"

namespace solvane {

namespace {

std::string remaining(Date now, Date until) { return TimeSpec::shortDuration(timeBetween(now, until)); }

std::string nfc(const std::string& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString composed = normalizer->normalize(icu::UnicodeString::fromUTF8(text), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  return composed.toUTF8String(out);
}

// Why a session ended, as the end of a sentence; none when someone stopped it.
std::optional<std::string> endCause(const StopReason& reason, const AppLanguage& L) {
  struct Causes {
    const AppLanguage& L;
    std::optional<std::string> operator()(const StopReason::AppQuit& r) const {
      return L("when %@ quit", "khi %1$@ đóng lại", {r.app});
    }
    std::optional<std::string> operator()(const StopReason::ProcessExited& r) const {
      return L("when process %@ exited", "khi tiến trình %1$@ kết thúc", {std::to_string(r.pid)});
    }
    std::optional<std::string> operator()(const StopReason::LowBattery& r) const {
      return L("to save power, with the battery at %@%%", "để tiết kiệm pin, khi pin còn %1$@%%",
               {std::to_string(r.percent)});
    }
    std::optional<std::string> operator()(const StopReason::TimeUp&) const {
      return L("when its time was up", "khi hết giờ");
    }
    std::optional<std::string> operator()(const StopReason::DownloadsDone&) const {
      return L("when the downloads finished", "khi đã tải xong");
    }
    std::optional<std::string> operator()(const StopReason::UserStopped&) const { return std::nullopt; }
    std::optional<std::string> operator()(const StopReason::AgentsDone&) const {
      return L("when the AI agents had been idle for 3 minutes", "khi AI agent đã nghỉ đủ 3 phút");
    }
    std::optional<std::string> operator()(const StopReason::Unplugged&) const {
      return L("when the computer went on battery", "khi máy chuyển sang chạy pin");
    }
    std::optional<std::string> operator()(const StopReason::LeasesEnded&) const {
      return L("when the AI agents finished", "khi các AI agent đã xong việc");
    }
  };
  return std::visit(Causes{L}, reason.value);
}

}  // namespace

std::string lastEndLine(const LastEnd& end, const AppLanguage& L) {
  const std::string time = ClockTexts::shortTime(end.at);
  if (const auto* action = std::get_if<PowerAction>(&end.what)) {
    return *action == PowerAction::shutdown
               ? L("Shut the computer down at %@", "Đã tắt máy lúc %1$@", {time})
               : L("Put the computer to sleep at %@", "Đã cho máy ngủ lúc %1$@", {time});
  }
  if (std::optional<std::string> cause = endCause(std::get<StopReason>(end.what), L))
    return L("Last session ended at %@ %@", "Phiên gần nhất kết thúc lúc %1$@ %2$@", {time, *cause});
  return L("Last session was stopped at %@", "Phiên gần nhất đã được dừng lúc %1$@", {time});
}

std::string sessionEndedNotice(const std::optional<LastEnd>& end, const AppLanguage& L) {
  const auto* reason = end ? std::get_if<StopReason>(&end->what) : nullptr;
  if (std::optional<std::string> cause = reason ? endCause(*reason, L) : std::nullopt)
    return L("Stopped keeping the computer awake %@.", "Đã thôi giữ máy thức %1$@.", {*cause});
  return L("Stopped keeping the computer awake.", "Đã thôi giữ máy thức.");
}

std::string sessionText(const AwakeSession& session, Date now, const AppLanguage& L) {
  const KeepAwakeRequest& request = session.request;
  std::vector<std::string> phrases;
  if (request.until) {
    phrases.push_back(L("until %@ (%@ left)", "tới %1$@ (còn %2$@)",
                        {ClockTexts::shortTime(*request.until), remaining(now, *request.until)}));
  }
  if (request.whileApp) phrases.push_back(L("while %@ is open", "khi %1$@ còn mở", {*request.whileApp}));
  if (request.whilePID) {
    phrases.push_back(
        L("while process %@ runs", "khi tiến trình %1$@ còn chạy", {std::to_string(*request.whilePID)}));
  }
  if (request.untilDownloadsDone) phrases.push_back(L("until downloads finish", "tới khi tải xong"));
  if (request.whileAgents == true || request.reason == AgentLeaseRule::kReason)
    phrases.push_back(L("while AI agents are working", "khi AI agent còn làm việc"));

  std::string condition;
  if (phrases.empty()) {
    condition = L("indefinitely", "không giới hạn");
  } else {
    condition = phrases.front();
    for (size_t i = 1; i < phrases.size(); ++i)
      condition = L("%@ or %@", "%1$@ hoặc %2$@", {condition, phrases[i]});
  }
  std::string wrapped =
      request.keepDisplayOn
          ? L("Keeping the computer and display awake %@", "Đang giữ máy và màn hình thức %1$@", {condition})
          : L("Keeping the computer awake %@", "Đang giữ máy thức %1$@", {condition});
  std::string sentence;
  switch (request.then) {
    case PowerAction::sleep:
      sentence = L("%@, then sleep.", "%1$@, xong thì ngủ.", {wrapped});
      break;
    case PowerAction::shutdown:
      sentence = L("%@, then shut down.", "%1$@, xong thì tắt máy.", {wrapped});
      break;
    case PowerAction::none:
      sentence = L("%@.", "%1$@.", {wrapped});
      break;
  }
  if (!session.holdRefused) return sentence;
  sentence.pop_back();  // the full stop, in both languages
  return L("%@, but the system refused to hold it: %@.", "%1$@, nhưng hệ thống không cho giữ thức: %2$@.",
           {sentence, *session.holdRefused});
}

std::string upcomingLine(const PowerSchedule& upcoming, Date now, const AppLanguage& L) {
  std::string word = upcoming.action == PowerAction::sleep ? L("Sleep", "Ngủ") : L("Shut down", "Tắt máy");
  // " (in " stays English in both languages.
  return word + " " + L("at", "lúc") + " " + ClockTexts::shortTime(upcoming.at) + " (in " +
         remaining(now, upcoming.at) + ")";
}

bool warningStands(const PowerSchedule& announced, const std::optional<PowerSchedule>& upcoming, Date now) {
  return upcoming == announced && timeBetween(now, announced.at) <= AwakeEngine::warningLead;
}

std::string menuSymbolFor(bool isAwake, const std::optional<AwakeSession>& session, bool hasUpcoming) {
  if (isAwake && session) {
    if (session->request.whileAgents == true || session->request.reason == AgentLeaseRule::kReason)
      return "sparkles";
    return session->request.until ? "sun.horizon.fill" : "sun.max.fill";
  }
  return hasUpcoming ? "moon.zzz" : "sun.min";
}

bool precedesByName(const std::string& a, const std::string& b) {
  // Byte order of UTF-8 is code point order.
  return nfc(a) < nfc(b);
}

AwakeModel::AwakeModel(MailboxServer& server, AwakeModelSystem system, QObject* parent)
    : QObject(parent), server_(server), system_(std::move(system)), settings_(system_.settings) {
  const AppLanguage& L = system_.language;
  statusLine_ = L("Not keeping awake", "Không giữ thức");
  shownSymbol_ = menuSymbol();
  launchAtLogin_ = system_.loginItemEnabled();
  connect(&server_, &MailboxServer::engineChanged, this, &AwakeModel::refresh);
  connect(&server_, &MailboxServer::ticked, this, &AwakeModel::refresh);
  connect(&server_, &MailboxServer::warningAnnounced, this, &AwakeModel::announce);
  // Without a desktop nobody was welcomed: the welcome waits for the first start on one.
  if (system_.desktop) scheduleWelcome();
  refresh();
}

AwakeModel::~AwakeModel() = default;

bool AwakeModel::keepDisplayOn() const { return settings_.keepDisplayOn(); }

void AwakeModel::setKeepDisplayOn(bool on) {
  settings_.setKeepDisplayOn(on);
  emit changed();
}

std::string AwakeModel::thenRaw() const { return settings_.thenRaw(); }

void AwakeModel::setThenRaw(const std::string& raw) {
  settings_.setThenRaw(raw);
  emit changed();
}

int AwakeModel::minBattery() const { return settings_.minBattery(); }

void AwakeModel::setMinBattery(int percent) {
  settings_.setMinBattery(percent);
  emit changed();
}

bool AwakeModel::keepAwakeWithLidClosed() const { return settings_.keepAwakeWithLidClosed(); }

void AwakeModel::setKeepAwakeWithLidClosed(bool on) {
  settings_.setKeepAwakeWithLidClosed(on);
  server_.applyPowerRules();
  emit changed();
}

bool AwakeModel::keepAwakeWhilePluggedIn() const { return settings_.keepAwakeWhilePluggedIn(); }

void AwakeModel::setKeepAwakeWhilePluggedIn(bool on) {
  settings_.setKeepAwakeWhilePluggedIn(on);
  server_.applyPowerRules();
  emit changed();
}

void AwakeModel::refresh() {
  const AppLanguage& L = system_.language;
  const Date now = system_.clock();
  const AwakeState& state = engine().state();
  const std::optional<PowerSchedule> upcoming = engine().upcoming();

  bool isAwake = engine().isAwake();
  std::string status =
      state.session ? sessionText(*state.session, now, L) : L("Not keeping awake", "Không giữ thức");
  std::optional<std::string> upcomingText;
  if (upcoming) upcomingText = solvane::upcomingLine(*upcoming, now, L);
  if (announcedWarning_ && !warningStands(*announcedWarning_, upcoming, now)) {
    announcedWarning_.reset();
    emit warningChanged();
  }
  std::optional<std::string> agent;
  if (!state.agents.empty()) {
    // Agents that report their work through hooks: named, with their projects.
    agent = L("AI agents working: %@", "AI agent đang làm việc: %1$@",
              {AgentLeases::names(state.agents, L(" in ", " ở "), L(" and ", " và "))});
  } else if (state.session && state.session->request.whileAgents == true) {
    AgentActivity::Sample sample = system_.agentStatus();
    if (!sample.present) {
      agent = L("No AI agent running yet — waiting up to 3 minutes",
                "Chưa thấy AI agent nào — chờ tối đa 3 phút");
    } else if (sample.working) {
      agent = L("AI agent is working", "AI agent đang làm việc");
    } else {
      agent = L("AI agent is idle — stops after 3 minutes idle",
                "AI agent đang nghỉ — nghỉ đủ 3 phút sẽ thôi giữ");
    }
  }

  std::optional<std::string> lastEnded;
  if (!state.session && engine().lastEnd()) lastEnded = lastEndLine(*engine().lastEnd(), L);

  bool differs = isAwake != isAwake_ || status != statusLine_ || upcomingText != upcomingLine_ ||
                 agent != agentLine_ || lastEnded != lastEndedLine_;
  isAwake_ = isAwake;
  statusLine_ = std::move(status);
  upcomingLine_ = std::move(upcomingText);
  agentLine_ = std::move(agent);
  lastEndedLine_ = std::move(lastEnded);
  std::string symbol = menuSymbol();
  differs = differs || symbol != shownSymbol_;
  shownSymbol_ = std::move(symbol);
  if (differs) emit changed();
}

void AwakeModel::start(const SessionChoice& choice) {
  const Date now = system_.clock();
  KeepAwakeRequest request;
  const int floor = minBattery();
  request.minBattery = floor == 0 ? std::nullopt : std::optional<int64_t>(floor);
  request.whileAgents = choice.whileAgents ? std::optional<bool>(true) : std::nullopt;
  request.until = choice.duration ? std::optional<Date>(addSaturating(now, *choice.duration)) : std::nullopt;
  request.whileApp = choice.whileApp;
  request.untilDownloadsDone = choice.untilDownloadsDone;
  request.keepDisplayOn = keepDisplayOn();
  request.then = request.isIndefinite() ? PowerAction::none
                                        : power_action::fromRawValue(thenRaw()).value_or(PowerAction::none);
  engine().start(request, now);
}

void AwakeModel::setLaunchAtLogin(bool on) {
  try {
    system_.setLoginItem(on);
  } catch (...) {
    system_.beep();
  }
  const bool enabled = system_.loginItemEnabled();
  if (enabled != launchAtLogin_) {
    launchAtLogin_ = enabled;
    emit changed();
  }
}

void AwakeModel::scheduleWelcome() {
  if (settings_.welcomed()) return;
  // Set before the delay, so a launch that ends within it is never welcomed again either.
  settings_.markWelcomed();
  QTimer::singleShot(system_.welcomeDelay, this, &AwakeModel::welcomeDue);
}

void AwakeModel::announce(PowerAction action, Date at) {
  announcedWarning_ = PowerSchedule{action, at};
  emit warningChanged();
}

std::string AwakeModel::menuSymbol() const {
  return menuSymbolFor(isAwake_, engine().state().session, engine().upcoming().has_value());
}

std::vector<platform::RunningApplication> AwakeModel::runningApps() const {
  std::vector<platform::RunningApplication> apps;
  for (auto& app : system_.runningApplications()) {
    if (!app.regular || !app.localizedName) continue;
    if (app.bundleIdentifier == system_.bundleIdentifier) continue;
    apps.push_back(std::move(app));
  }
  std::stable_sort(apps.begin(), apps.end(), [](const auto& a, const auto& b) {
    return precedesByName(*a.localizedName, *b.localizedName);
  });
  return apps;
}

}  // namespace solvane
