// Acting on pages that run in modal loops: a script of steps, each waiting until its page is on
// top, then acting with real mouse and key events; a watchdog ends every page instead of hanging.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/page.h"

namespace apptest {

// The page on top, once it is shown and has the keyboard (its keys and shortcuts work only then).
inline platform::Page* topPage() {
  auto* page = qobject_cast<platform::Page*>(QApplication::activeModalWidget());
  return page && page->isVisible() && page->isActiveWindow() ? page : nullptr;
}

template <class T>
T* topPageOf() {
  return dynamic_cast<T*>(topPage());
}

// A left click in the middle of a page's control, as a user makes it.
inline void clickControl(platform::Page* page, int id) {
  QWidget* control = page ? page->control(id) : nullptr;
  if (!control) {
    QFAIL(qPrintable(QStringLiteral("no control %1 on the page on top").arg(id)));
  }
  QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
}

// The widgets a user could still see.
inline int visibleTopLevelWindows() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->isVisible()) ++count;
  return count;
}

class ModalScript {
 public:
  using Ready = std::function<bool()>;
  using Action = std::function<void()>;

  ModalScript() = default;
  ~ModalScript() { stopped = true; }

  // Runs `action` once `ready` holds; steps run in order.
  ModalScript& then(QString name, Ready ready, Action action) {
    steps.push_back({std::move(name), std::move(ready), std::move(action)});
    return *this;
  }
  // A step that waits for a page of class T on top and acts on it.
  template <class T>
  ModalScript& on(QString name, std::function<void(T&)> action) {
    return then(
        std::move(name), [] { return topPageOf<T>() != nullptr; },
        [action = std::move(action)] { action(*topPageOf<T>()); });
  }

  // Arms the first step: call just before the call that runs the first modal loop.
  void start() {
    sinceProgress.start();
    schedule(0);
    watchdog.setInterval(250);
    QObject::connect(&watchdog, &QTimer::timeout, [this] { checkProgress(); });
    watchdog.start();
  }

  // How long a step may wait for its page before the script gives up and closes everything.
  void setPatience(int milliseconds) { patienceMs = milliseconds; }
  // Delay between looks for the next step's page.
  void setPollInterval(int milliseconds) { pollMs = milliseconds; }

  bool finished() const { return next == steps.size(); }
  bool timedOut() const { return watchdogFired; }
  QString stuckAt() const { return next < steps.size() ? steps[next].name : QStringLiteral("(done)"); }

 private:
  struct Step {
    QString name;
    Ready ready;
    Action action;
  };

  void schedule(int delay) {
    QTimer::singleShot(delay, qApp, [this, alive = std::weak_ptr<bool>(token)] {
      if (!alive.expired()) poll();
    });
  }

  void poll() {
    if (stopped || next >= steps.size()) return;
    if (!steps[next].ready()) {
      schedule(pollMs);
      return;
    }
    sinceProgress.restart();
    Step& step = steps[next++];
    // Armed before acting: the action may open a loop of its own, where the next step must run.
    if (next < steps.size()) schedule(0);
    step.action();
  }

  // A step that waits too long, or a page left running after the last step, fails the script.
  void checkProgress() {
    if (watchdogFired || sinceProgress.elapsed() < patienceMs) return;
    if (finished() && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) return;
    watchdogFired = true;
    stopped = true;
    closeEverything();
  }

  // Ends whatever runs, from the top down, until nothing modal is left.
  void closeEverything() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    if (auto* page = qobject_cast<platform::Page*>(QApplication::activeModalWidget())) {
      page->endDialog(platform::IDCANCEL);
    } else if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      dialog->done(0);
    }
    if (QApplication::activeModalWidget() || QApplication::activePopupWidget())
      QTimer::singleShot(10, qApp, [this, alive = std::weak_ptr<bool>(token)] {
        if (!alive.expired()) closeEverything();
      });
  }

  std::vector<Step> steps;
  std::size_t next = 0;
  int patienceMs = 30000;
  int pollMs = 5;
  QElapsedTimer sinceProgress;
  QTimer watchdog;
  bool watchdogFired = false;
  bool stopped = false;
  std::shared_ptr<bool> token = std::make_shared<bool>(true);
};

}  // namespace apptest
