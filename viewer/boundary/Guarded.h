#pragma once
// The window's error boundary, one rule for every slot, timer, event handler
// and model call that may reach the data layer: an exception that leaves the
// action becomes a message for the window's error box (or whatever the caller
// reports it as), and never reaches Qt's event loop, which would end the
// program.

#include <QString>

#include <functional>

namespace qel::viewer {

// Runs `action`; an exception that leaves it is handed to `report` as a
// message. Returns whether the action ran through.
bool guarded(const std::function<void()>& action, const std::function<void(const QString&)>& report);

}  // namespace qel::viewer
