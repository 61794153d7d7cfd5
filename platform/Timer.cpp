/*
 * Wraps a QTimer behind a mode and a period. SetMode, SetPeriod and Reset all start the countdown
 * through Arm(), and each timeout goes through Fire() to Event_Action().
 */
#include "platform/Timer.h"

#include <QTimer>

#include <algorithm>

struct Timer::Impl {
  QTimer timer;
  int mode = kModeOff;
  int period = 1000;

  void Arm() {
    timer.setSingleShot(mode == kModeSingle);
    timer.start(period);
  }
};

Timer::Timer() : impl_(std::make_unique<Impl>()) {
  impl_->timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&impl_->timer, &QTimer::timeout, [this] { Fire(); });
}

Timer::Timer(std::function<void()> action) : Timer() { action_ = std::move(action); }

Timer::~Timer() = default;

int Timer::Mode() const { return impl_->mode; }

void Timer::SetMode(int mode) {
  impl_->mode = (mode == kModeSingle || mode == kModeMultiple) ? mode : kModeOff;
  if (impl_->mode == kModeOff) {
    impl_->timer.stop();
  } else {
    impl_->Arm();
  }
}

int Timer::Period() const { return impl_->period; }

void Timer::SetPeriod(int milliseconds) {
  milliseconds = std::max(0, milliseconds);
  // Setting the period it already has leaves a running countdown undisturbed; Reset() is the way
  // to start it over.
  if (milliseconds == impl_->period) return;
  impl_->period = milliseconds;
  if (impl_->mode != kModeOff) impl_->Arm();
}

void Timer::Reset() {
  if (impl_->mode != kModeOff) impl_->Arm();
}

void Timer::SetAction(std::function<void()> action) { action_ = std::move(action); }

void Timer::Event_Action() {
  // A copy, because the action may destroy this timer and with it action_.
  if (auto action = action_) action();
}

void Timer::Fire() {
  // Cleared before the action, not after, because clearing it afterwards would overwrite a mode
  // the action sets to arm the timer anew.
  if (impl_->mode == kModeSingle) impl_->mode = kModeOff;
  Event_Action();
}
