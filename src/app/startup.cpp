#include "app/startup.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/signal_set.hpp>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "app/command_registry.hpp"
#include "app/damaged_database.hpp"
#include "app/folder_in_use.hpp"
#include "context/app_context.hpp"
#include "context/embedded_assets.hpp"
#include "db/database.hpp"
#include "db/restore_reset.hpp"
#include "lib/app.hpp"
#include "lib/logging.hpp"
#include "app/setup_app.hpp"
#include "platform/credential_store.hpp"
#include "platform/data_dir.hpp"
#include "platform/data_folder_lock.hpp"
#include "platform/opener.hpp"
#include "roasting/roast_keeper.hpp"
#include "shell/loopback_host.hpp"
#include "shell/page_serving.hpp"
#include "shell/shell_commands.hpp"
#include "shell/stop_signals.hpp"
#include "shell/window_loader.hpp"

namespace quillmor {
namespace {

// Where the window would have opened, the notice is shown there too: a user who started the
// program from the desktop has no terminal to read it in. Returns once the user closed it.
void show_in_window(const StartNotice& notice) {
  if (!shell::display_named()) return;
  auto window = shell::WindowModule::load(shell::WindowModule::default_file());
  if (!window) {
    log::error(log::kShell, "the window cannot open to show the notice", {{"error", window.error().one_line()}});
    return;
  }
  if (!window->start_on_display()) return;
  window->show_notice({"Ruzazoz", notice.headline, notice.body});
}

// `window_wanted`: the program was asked for its window (not --headless).
[[noreturn]] void fatal_database(const Error& error, const std::optional<std::filesystem::path>& data_dir,
                                 bool window_wanted) {
  log::error(log::kLib, "failed to initialise factory database", {{"error", error.display()}});
  const auto notice = data_dir ? database_notice(error, *data_dir) : std::nullopt;
  if (notice) {
    log::error(log::kDb, "the database file is damaged or missing; what is there is kept as it is and the program stops",
               {{"file", log::quoted((*data_dir / db::kDatabaseFileName).string())},
                {"snapshots", log::quoted((*data_dir / "backups").string())}});
  }
  std::fflush(stdout);
  std::cerr << "failed to initialise factory database: " << error.report() << std::endl;
  if (notice) {
    std::cerr << "\n" << notice->text() << std::flush;
    if (window_wanted) show_in_window(*notice);
  }
  std::exit(1);
}

// A second program on the folder stops before it opens the database or touches a file in it.
[[noreturn]] void folder_in_use(const std::filesystem::path& data_dir, bool window_wanted) {
  const auto notice = folder_in_use_notice(data_dir);
  log::error(log::kLib, "another Quillmor is already running on this data folder",
             {{"path", log::quoted(data_dir.string())}});
  std::fflush(stdout);
  std::cerr << notice.text() << std::flush;
  if (window_wanted) show_in_window(notice);
  std::exit(1);
}

struct Store {
  std::filesystem::path dir;
  // Held for the life of the process.
  platform::DataFolderLock lock;
  std::shared_ptr<db::Database> database;
};

Result<Store> open_store(bool window_wanted) {
  auto dir = platform::resolve_data_dir();
  if (!dir) return dir.error();
  auto lock = platform::DataFolderLock::take(*dir);
  if (!lock) {
    if (lock.error().kind() == platform::kDataFolderInUse) folder_in_use(*dir, window_wanted);
    return lock.error();
  }
  if (auto expected = database_file_expected(*dir); !expected) return expected.error();
  auto database = db::open_database(*dir);
  if (!database) return database.error();
  if (auto s = db::record_finished_reset(**database); !s) {
    log::warn(log::kDb, "could not write the reset log of the last reset", {{"error", s.error().one_line()}});
  }
  return Store{*dir, std::move(*lock), *database};
}

// An environment variable's value as the log shows it: quoted, empty when unset.
std::string environment_text(const char* name) {
  const char* value = std::getenv(name);
  return log::quoted(value ? value : "");
}

// Whether the core holds a roast in progress (charged, or dropped and not yet stored).
bool roast_in_progress(const App& app) {
  auto keeper = app.states.get<roasting::RoastKeeper>();
  return keeper && keeper->holds_roast();
}

// The program ends in order (its window closed, during a roast too when the roaster chose to quit,
// or it was asked to stop): what the roast received since its last batch is written before the
// program ends, so the next start takes it up with every sample. A reading still being emitted
// may already be on its way to the page: it is let reach the keeper too before the write.
void write_roast_in_progress(App& app) {
  auto keeper = app.states.get<roasting::RoastKeeper>();
  if (!keeper) return;
  app.events.settle();
  if (auto s = keeper->write_pending(); !s) {
    log::error(log::kLib, "keeping the roast in progress at exit failed", {{"error", s.error().display()}});
  }
}

int run_loopback(const std::shared_ptr<App>& app, const context::AppContext& context, std::uint16_t port) {
  boost::asio::io_context io;
  shell::LoopbackHost host(app, io);
  host.set_asset_lookup(shell::page_asset_lookup(*context.assets, shell::BridgeTransport::loopback));
  if (auto s = host.listen(port); !s) {
    std::cerr << s.error().report() << std::endl;
    return 1;
  }
  // Asked to stop, the loop ends and the program after it, as a closed window ends it: the signal
  // only wakes the loop, where the rest runs.
  boost::asio::signal_set stop_signals(io);
  for (int signal : shell::kStopSignals) stop_signals.add(signal);
  stop_signals.async_wait([&io](const boost::system::error_code& error, int signal) {
    if (error) return;
    log::info(log::kLib, "asked to stop; the program ends in order", {{"signal", std::string(shell::stop_signal_name(signal))}});
    io.stop();
  });
  // The setup hook runs once the loop is ready; this host has no window, so no menu.
  boost::asio::post(io, [app] { setup_app(app, nullptr); });
  std::cout << "listening on " << host.page_url() << std::endl;
  io.run();
  write_roast_in_progress(*app);
  return 0;
}

}  // namespace

std::string usage_text() {
  return "usage: quillmor [--headless] [--port N] [--automation]\n"
         "\n"
         "Starts Quillmor Ruzazoz: the window when a display is there, else the loopback host.\n"
         "\n"
         "  --headless   always start the loopback host; it prints its address, whose token\n"
         "               the page and its command socket need\n"
         "  --port N     the loopback host's port on 127.0.0.1 (0 or absent: any free port)\n"
         "  --automation let WebKitWebDriver drive the window (for the window tests only)\n"
         "  --help       print this text and exit\n"
         "\n"
         "The database (didadir.sqlite) and its backups (backups/) live in\n"
         "$XDG_DATA_HOME/io.Quillmor.Ruzazoz (default ~/.local/share/io.Quillmor.Ruzazoz);\n"
         "screenshots and hardware diagnostics go to the folder Quillmor in your pictures folder.\n";
}

std::optional<StartOptions> parse_start_options(const std::vector<std::string>& args, std::string& problem) {
  StartOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--help" || args[i] == "-h") {
      options.help = true;
    } else if (args[i] == "--headless") {
      options.headless = true;
    } else if (args[i] == "--automation") {
      options.automation = true;
    } else if (args[i] == "--port" && i + 1 < args.size()) {
      try {
        std::size_t used = 0;
        unsigned long value = std::stoul(args[i + 1], &used);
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
  log::init_logging();
  auto store = open_store(!options.headless);
  if (!store) {
    auto dir = platform::resolve_data_dir();
    fatal_database(store.error(), dir ? std::optional<std::filesystem::path>(*dir) : std::nullopt, !options.headless);
  }

  auto app = std::make_shared<App>();
  // Registrations, in order: the opener, the credential store, the database as shared state `db`,
  // (the menu-event handler and the setup hook, which the hosts call), the command dispatcher.
  auto opener = platform::desktop_opener();
  auto credentials = platform::secret_service_store();
  app->states.manage(store->database);
  register_all_commands(app->commands);

  auto context = context::build_context_on_thread(context::AssetStore(context::embedded_asset_entries()));
  shell::register_shell_commands(app->commands, {opener, credentials, context.package.version});

  // The window when a display is there, else (and always with --headless) the loopback host.
  if (!options.headless && shell::display_named()) {
    auto window = shell::WindowModule::load(shell::WindowModule::default_file());
    if (!window) {
      log::error(log::kShell, "the window cannot open; starting the loopback host", {{"error", window.error().one_line()}});
    } else if (window->start_on_display()) {
      const int status = window->run({.app = app,
                                      .context = &context,
                                      .opener = opener,
                                      .data_dir = store->dir,
                                      .setup = [app](shell::MenuInstaller* menu) { setup_app(app, menu); },
                                      .roast_in_progress = [app] { return roast_in_progress(*app); },
                                      .automation = options.automation});
      write_roast_in_progress(*app);
      return status;
    } else {
      log::error(log::kShell, "the display cannot be opened; starting the loopback host",
                 {{"DISPLAY", environment_text("DISPLAY")}, {"WAYLAND_DISPLAY", environment_text("WAYLAND_DISPLAY")}});
    }
  }
  return run_loopback(app, context, options.port);
}

}  // namespace quillmor
