#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "context/asset_store.hpp"

namespace quillmor::context {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string page;  // the asset the window opens
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
};

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string build_package_name;
};

// What the shell is running: names, version, its single window, the embedded front end and the
// package information the page can query. Built once at start-up, read-only afterwards.
struct AppContext {
  std::string product_name;
  std::string main_binary_name;
  std::string version;
  std::string identifier;
  std::string dev_url;
  std::string front_end_dist;
  WindowConfig main_window;
  PackageInfo package;
  std::unique_ptr<AssetStore> assets;
};

// Assembles the context from constants and moves the store into it. No input or output.
AppContext generate_context(AssetStore store);

// Runs generate_context on a thread of its own with an 8 MiB stack and waits for it. A thread
// that cannot be made ends the process with "unable to create thread with 8MiB stack: ..."; a
// failure inside ends it with status 101.
AppContext build_context_on_thread(AssetStore store);

}  // namespace quillmor::context
