// The web content process's GLib log records (GLib, GTK and WebKit in that process) written
// through the program's logger, as the window's own are: WebKit loads an extension of ours into
// the process, which installs the same log writer there with the window's log settings.
#pragma once

#include <webkit2/webkit2.h>

#include <filesystem>

namespace quillmor::shell {

// The folder WebKit loads web process extensions from, beside the executable; it holds only ours.
inline constexpr const char* kWebExtensionsFolder = "quillmor-web-extensions";
// The extension that routes the web process's log records (and offers the page the collection of
// its script heap), in that folder.
inline constexpr const char* kWebProcessLogExtension = "quillmor-web-process-log.so";

// The extension folder beside the running executable; empty when the executable cannot be found.
std::filesystem::path web_extensions_folder();

// Has every web process of `context` started from now on load the extension, handing it the
// program's log settings. Without the extension the web process keeps GLib's own writer and one
// warning says so; the window works either way (its page then leaves collecting to the engine). Call before the context starts a web process.
void route_web_process_log_records(WebKitWebContext* context);

}  // namespace quillmor::shell
