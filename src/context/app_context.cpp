/*
 * Builds the application context from fixed values and a given asset store, on a helper thread
 * with an explicit stack size. Store, result and failure text travel in one job object on the
 * waiting caller's stack; thread creation and join order the accesses, so no lock is needed.
 * Failures end the process instead of reaching the caller.
 */
#include "context/app_context.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>

#include "quillmor/version.hpp"

namespace quillmor::context {

AppContext generate_context(AssetStore store) {
  AppContext context;
  context.product_name = "Quillmor";
  context.main_binary_name = "Quillmor";
  context.version = kProductVersion;
  context.identifier = "io.quillmor.ruzazoz";
  context.dev_url = "http://127.0.0.1:1420";
  context.front_end_dist = "../dist";
  context.main_window = WindowConfig{
      .label = "main",
      .title = "Ruzazoz",
      .page = "index.html",
      .width = 1280.0,
      .height = 800.0,
      .min_width = 960.0,
      .min_height = 600.0,
  };
  context.package = PackageInfo{
      .name = "Quillmor",
      .version = kProductVersion,
      .authors = "Quillmor",
      .description = "Quillmor Ruzazoz \xE2\x80\x94 desktop bridge between roaster hardware and Quillmor cloud",
      .build_package_name = "quillmor-factory",
  };
  // The store's index points into the entry array outside the store, so moving the store leaves
  // those pointers valid.
  context.assets = std::make_unique<AssetStore>(std::move(store));
  return context;
}

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

// An empty `context` after the join means the build failed, and `failure` then says why.
struct ContextJob {
  std::optional<AssetStore> store;
  std::optional<AppContext> context;
  std::string failure;
};

// An exception leaving a thread's start function would terminate the process without the message,
// so each one is turned into text here.
void* context_thread_body(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  try {
    job->context = generate_context(std::move(*job->store));
  } catch (const std::exception& e) {
    job->failure = e.what();
  } catch (...) {
    job->failure = "unknown failure";
  }
  return nullptr;
}

}  // namespace

AppContext build_context_on_thread(AssetStore store) {
  ContextJob job;
  job.store.emplace(std::move(store));
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, kContextStackBytes);
  pthread_t thread{};
  // pthread calls return their error number instead of setting errno. One `rc` therefore carries a
  // refused stack size or a failed creation to the same report.
  if (rc == 0) rc = pthread_create(&thread, &attr, context_thread_body, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::cerr << "unable to create thread with 8MiB stack: " << std::strerror(rc) << " (os error " << rc << ")"
              << std::endl;
    std::exit(1);
  }
  // `job` is a local the thread writes to, so it must not be read or go out of scope before this
  // join.
  pthread_join(thread, nullptr);
  if (!job.context) {
    std::cerr << "error while building the application context: " << job.failure << std::endl;
    std::exit(101);
  }
  return std::move(*job.context);
}

}  // namespace quillmor::context
