#pragma once
// The browser engine writes some 26 lines of diagnostics on every start (its
// set-up, the sandbox, the graphics back end). They are of no use to a user
// and are kept quiet unless QEL_VIEWER_DIAGNOSTICS is set to a non-empty value.
// The viewer's own messages are not affected.

namespace qel::viewer {

inline constexpr const char* DiagnosticsVariable = "QEL_VIEWER_DIAGNOSTICS";

// Before the application object exists.
void quietBrowserEngineUnlessAsked();

}  // namespace qel::viewer
