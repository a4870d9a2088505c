/*
 * Reads the start options and brings the program up: logging, then the database, then the commands
 * and shared states, and last the loopback host, which serves until its io_context runs out of
 * work. A database that cannot be opened ends the process with status 1; a failed listen makes run
 * return 1.
 */
#include "lib/startup.hpp"

#include <boost/asio/io_context.hpp>

#include <cstdio>
#include <iostream>
#include <memory>

#include "connections/device_services.hpp"
#include "db/database.hpp"
#include "hardware/supervisor.hpp"
#include "lib/app.hpp"
#include "lib/logging.hpp"
#include "platform/data_dir.hpp"
#include "shell/loopback_host.hpp"

namespace quillmor {
namespace {

// Also writes to standard error, so the reason shows even when the log filter drops errors.
// std::exit does not unwind the stack, so destructors of the callers' locals do not run.
[[noreturn]] void fatal_database(const Error& error) {
  log::error(log::kLib, "failed to initialise factory database", {{"error", error.display()}});
  std::fflush(stdout);
  std::cerr << "failed to initialise factory database: " << error.report() << std::endl;
  std::exit(1);
}

Result<std::shared_ptr<db::Database>> open_store() {
  auto dir = platform::resolve_data_dir();
  if (!dir) return dir.error();
  return db::open_database(*dir);
}

int run_loopback(const std::shared_ptr<App>& app, std::uint16_t port) {
  boost::asio::io_context io;
  // Declared after io and so destroyed before it, while the context it was given still exists.
  shell::LoopbackHost host(app, io);
  if (auto s = host.listen(port); !s) {
    std::cerr << s.error().report() << std::endl;
    return 1;
  }
  std::cout << "listening on " << host.page_url() << std::endl;
  io.run();
  return 0;
}

}  // namespace

// Every element is examined, so args must not include the program's name. On failure, problem
// holds the message and nothing is returned.
std::optional<StartOptions> parse_start_options(const std::vector<std::string>& args, std::string& problem) {
  StartOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--headless") {
      // A --port that comes last has no value to read and ends up as an unknown argument.
      options.headless = true;
    } else if (args[i] == "--port" && i + 1 < args.size()) {
      try {
        std::size_t used = 0;
        unsigned long value = std::stoul(args[i + 1], &used);
        // stoul stops at the first character that is no digit: "80x" uses 2 of 3 characters and is
        // refused. The throw lands in the catch below, so all bad values share one message.
        if (used != args[i + 1].size() || value > 65535) throw std::out_of_range("port");
        options.port = static_cast<std::uint16_t>(value);
      } catch (const std::exception&) {
        problem = "--port takes a number from 0 to 65535";
        return std::nullopt;
      }
      ++i;
    } else {
      problem = "unknown argument: " + args[i];
      return std::nullopt;
    }
  }
  return options;
}

int run(const StartOptions& options) {
  // Must come first: fatal_database logs, and an event before this call would be lost.
  log::init_logging();
  auto database = open_store();
  if (!database) fatal_database(database.error());

  auto app = std::make_shared<App>();
  register_all_commands(app->commands);
  app->states.manage(*database);
  // Until the window shell's setup hook takes them over, the device states start here: the
  // discovery service (`svc`, with its task) and the USB-serial connection manager (`mgr`).
  connections::register_device_services(app);
  // ...and after them the hardware supervisor (`sup`).
  app->states.manage(std::make_shared<hardware::HardwareSupervisor>());

  return run_loopback(app, options.port);
}

}  // namespace quillmor
