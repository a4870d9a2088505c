/*
 * Joins the bridge and transport sources into one script, and puts a script into a page's HTML.
 */
#include "shell/bridge_script.hpp"

#include <algorithm>
#include <cctype>

#include "quillmor/bridge_sources.hpp"

namespace quillmor::shell {

std::string bridge_script(BridgeTransport transport) {
  std::string_view chosen =
      transport == BridgeTransport::gtk ? bridge_sources::k_gtk_transport : bridge_sources::k_loopback_transport;
  std::string script;
  script.reserve(bridge_sources::k_ipc_bridge.size() + chosen.size() + 64);
  // Calls the bridge with window and the result of calling the transport with window. The newlines
  // keep a line comment at the end of a source from swallowing the bracket after it.
  script += "(\n";
  script += bridge_sources::k_ipc_bridge;
  script += "\n)(window, (\n";
  script += chosen;
  script += "\n)(window));\n";
  return script;
}

std::string inject_script(std::string_view html, std::string_view script) {
  std::string lower(html);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  std::size_t at = 0;
  if (auto head = lower.find("<head"); head != std::string::npos) {
    // Lowering keeps the length, so the offset fits `html` too: "<head>" at 6 gives 12.
    if (auto close = lower.find('>', head); close != std::string::npos) at = close + 1;
  }
  std::string out;
  out.reserve(html.size() + script.size() + 32);
  out.append(html.substr(0, at));
  out += "<script>";
  out += script;
  out += "</script>";
  out.append(html.substr(at));
  return out;
}

}  // namespace quillmor::shell
