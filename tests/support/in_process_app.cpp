/*
 * Builds an App over a database in a temporary folder and turns the dispatcher's callback answer
 * into a blocking call.
 */
#include "support/in_process_app.hpp"

#include <future>
#include <stdexcept>

#include "app/command_registry.hpp"
#include "lib/dispatcher.hpp"

namespace quillmor::testing {

InProcessApp::InProcessApp() : app_(std::make_shared<App>()) {
  auto opened = db::open_database(dir_.path());
  if (!opened) throw std::runtime_error("cannot open test database: " + opened.error().report());
  database_ = *opened;
  register_all_commands(app_->commands);
  app_->states.manage(database_);
}

InProcessApp::Answer InProcessApp::call(const std::string& name, Json args, std::chrono::milliseconds timeout) {
  // Shared with the responder, so an answer that comes after the time-out below still finds a live
  // promise.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto future = promise->get_future();
  Call call;
  call.name = name;
  call.args = std::move(args);
  call.app = app_;
  call.responder = Responder([promise](bool ok, std::string text) {
    promise->set_value(Answer{true, ok, Json::parse(text)});
  });
  // A name that is not handled returns at once, without waiting on the future.
  if (!invoke_dispatch(std::move(call))) return Answer{false, false, Json()};
  if (future.wait_for(timeout) != std::future_status::ready) throw std::runtime_error("no answer to " + name);
  return future.get();
}

}  // namespace quillmor::testing
