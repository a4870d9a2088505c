#pragma once

#include <webkit2/webkit2.h>

#include <string>

// The window's test-only automation mode: WebKitWebDriver starts the program with --automation and
// drives the window's own web view, so the window tests see the page as the user's window draws it.
// Never on in an ordinary start.
namespace quillmor::shell {

// Lets the automation sessions WebKitWebDriver starts on `context` drive `view`, the window's web
// view, which must have been made with "is-controlled-by-automation". The sessions name the program
// `name` at `version` ("1.2.3").
void allow_window_automation(WebKitWebContext* context, WebKitWebView* view, const std::string& name,
                             const std::string& version);

}  // namespace quillmor::shell
