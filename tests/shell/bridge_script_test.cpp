/*
 * Checks where the bridge script is put into a page and which transport code each host's script
 * holds.
 */
#include <gtest/gtest.h>

#include "shell/bridge_script.hpp"

namespace quillmor::shell {
namespace {

// The script has to stand before the page's own scripts to run ahead of them. The head tag is
// found in either case and with attributes; without one, the script goes to the very front.
TEST(BridgeScript, GoesFirstIntoTheHead) {
  EXPECT_EQ(inject_script("<html><head><title>x</title><script src=a.js></script></head></html>", "S"),
            "<html><head><script>S</script><title>x</title><script src=a.js></script></head></html>");
  EXPECT_EQ(inject_script("<HTML><HEAD lang=en><body></body>", "S"), "<HTML><HEAD lang=en><script>S</script><body></body>");
  EXPECT_EQ(inject_script("<p>no head</p>", "S"), "<script>S</script><p>no head</p>");
}

TEST(BridgeScript, EachHostGetsTheCoreWithItsTransport) {
  auto gtk = bridge_script(BridgeTransport::gtk);
  auto loopback = bridge_script(BridgeTransport::loopback);
  for (const auto* script : {&gtk, &loopback}) {
    EXPECT_NE(script->find("__QUILLMOR_IPC__"), std::string::npos);
    EXPECT_EQ(script->find("</script"), std::string::npos) << "the script must not end its own tag";
  }
  // Each transport is known by the browser object it uses.
  EXPECT_NE(gtk.find("messageHandlers"), std::string::npos);
  EXPECT_EQ(loopback.find("messageHandlers"), std::string::npos);
  EXPECT_NE(loopback.find("WebSocket"), std::string::npos);
}

}  // namespace
}  // namespace quillmor::shell
