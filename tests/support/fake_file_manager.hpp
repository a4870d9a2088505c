#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillmor::testing {

// A private D-Bus session bus (its own dbus-daemon) with a stand-in desktop file manager that owns
// "org.freedesktop.FileManager1" and records every ShowItems / ShowFolders call.
class FakeFileManager {
 public:
  struct Request {
    std::string method;
    std::vector<std::string> uris;
  };

  FakeFileManager();
  ~FakeFileManager();
  FakeFileManager(const FakeFileManager&) = delete;
  FakeFileManager& operator=(const FakeFileManager&) = delete;

  // The bus address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& address() const { return address_; }
  std::vector<Request> requests() const;

 private:
  void run();
  pid_t daemon_ = -1;
  std::string address_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::condition_variable ready_cv_;
  bool ready_ = false;
  std::string failure_;
  void* loop_ = nullptr;  // GMainLoop*, owned by the thread
  std::vector<Request> requests_;
};

}  // namespace quillmor::testing
