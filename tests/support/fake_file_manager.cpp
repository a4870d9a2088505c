/*
 * Starts a private dbus-daemon and plays the desktop's file manager on it, recording the addresses
 * it is asked to show. The constructor starts the daemon, then a thread that connects, registers
 * the object and runs a GLib main loop, and it waits until that thread reports ready or failed.
 * The mutex guards the request list, the loop pointer and the start-up result. The destructor ends
 * the loop and joins the thread before it stops the daemon.
 */
#include "support/fake_file_manager.hpp"

#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace quillmor::testing {
namespace {

constexpr const char* kInterfaceXml = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" name="uris" direction="in"/><arg type="s" name="startup" direction="in"/></method>
  </interface>
</node>)";

// Starts dbus-daemon and reads the address it prints.
pid_t start_daemon(std::string& address) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The daemon's standard output becomes the pipe, which is where --print-address=1 writes.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::string program = "dbus-daemon";
  std::string config = "--config-file=/usr/share/dbus-1/session.conf";
  std::string print = "--print-address=1";
  // Without forking, the pid from posix_spawnp stays the daemon's own, so the later kill and
  // waitpid reach the right process.
  std::string nofork = "--nofork";
  std::vector<char*> argv = {program.data(), config.data(), print.data(), nofork.data(), nullptr};
  pid_t pid = -1;
  const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    throw std::runtime_error("dbus-daemon could not be started");
  }
  // The parent's write end is closed by now, so a daemon that exits without printing gives end of
  // file here instead of a hang. Reading byte by byte stops right at the newline.
  char c;
  while (::read(out[0], &c, 1) == 1 && c != '\n') address.push_back(c);
  ::close(out[0]);
  if (address.empty()) throw std::runtime_error("dbus-daemon printed no address");
  return pid;
}

}  // namespace

FakeFileManager::FakeFileManager() {
  daemon_ = start_daemon(address_);
  thread_ = std::thread([this] { run(); });
  std::unique_lock lock(mutex_);
  ready_cv_.wait(lock, [this] { return ready_; });
  if (!failure_.empty()) {
    // run() takes the mutex once more on its way out, so joining with it held would deadlock.
    lock.unlock();
    thread_.join();
    ::kill(daemon_, SIGTERM);
    ::waitpid(daemon_, nullptr, 0);
    throw std::runtime_error(failure_);
  }
}

FakeFileManager::~FakeFileManager() {
  {
    std::lock_guard lock(mutex_);
    if (loop_) g_main_loop_quit(static_cast<GMainLoop*>(loop_));
  }
  thread_.join();
  ::kill(daemon_, SIGTERM);
  ::waitpid(daemon_, nullptr, 0);
}

std::vector<FakeFileManager::Request> FakeFileManager::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeFileManager::run() {
  GMainContext* context = g_main_context_new();
  // GDBus delivers the method calls of an object to the context that was the thread's default at
  // registration, so this must come first for the loop below to receive them.
  g_main_context_push_thread_default(context);
  GMainLoop* loop = g_main_loop_new(context, FALSE);
  GError* error = nullptr;
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address_.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kInterfaceXml, nullptr);
  guint registration = 0;
  if (bus) {
    static const GDBusInterfaceVTable vtable = {
        [](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
           GDBusMethodInvocation* invocation, gpointer self) {
          auto* manager = static_cast<FakeFileManager*>(self);
          Request request{method, {}};
          GVariantIter* uris = nullptr;
          const gchar* startup = nullptr;
          // The iterator is allocated and must be freed, while startup is borrowed from the
          // parameters.
          g_variant_get(parameters, "(as&s)", &uris, &startup);
          const gchar* uri = nullptr;
          while (g_variant_iter_next(uris, "&s", &uri)) request.uris.emplace_back(uri);
          g_variant_iter_free(uris);
          {
            // The request is stored before the reply is sent, so a client that has its reply can
            // already find it in requests().
            std::lock_guard lock(manager->mutex_);
            manager->requests_.push_back(std::move(request));
          }
          g_dbus_method_invocation_return_value(invocation, nullptr);
        },
        nullptr, nullptr, {nullptr}};
    registration = g_dbus_connection_register_object(bus, "/org/freedesktop/FileManager1", node->interfaces[0], &vtable,
                                                     this, nullptr, &error);
    // The name is requested after the object is registered, so a client that finds the name also
    // finds the object behind it.
    if (registration) {
      GVariant* reply = g_dbus_connection_call_sync(
          bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
          g_variant_new("(su)", "org.freedesktop.FileManager1", 4u /* DO_NOT_QUEUE */), G_VARIANT_TYPE("(u)"),
          G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
      if (reply) g_variant_unref(reply);
    }
  }
  {
    std::lock_guard lock(mutex_);
    // A failure in connecting, registering or asking for the name arrives here as one error. The
    // constructor then throws its text, and the loop is not run.
    if (error) failure_ = std::string("fake file manager: ") + error->message;
    if (failure_.empty()) loop_ = loop;
    ready_ = true;
  }
  ready_cv_.notify_all();
  if (!error) g_main_loop_run(loop);
  {
    std::lock_guard lock(mutex_);
    // Cleared under the lock before the loop is released below, so the destructor cannot quit a
    // loop that is gone.
    loop_ = nullptr;
  }
  if (error) g_error_free(error);
  // Success and failure share this clean-up, so each part is released only if it was obtained.
  if (registration) g_dbus_connection_unregister_object(bus, registration);
  if (node) g_dbus_node_info_unref(node);
  if (bus) {
    g_dbus_connection_close_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
  }
  g_main_loop_unref(loop);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

}  // namespace quillmor::testing
