/*
 * Repeats serial-port discovery for as long as the application exists. Each pass lists the ports
 * on the blocking pool, posts the listing to the workers, passes it to complete_scan_pass and then
 * waits for the next tick. A step schedules its successor as its last act, so passes do not
 * overlap. The pending handler holds the shared_ptr that keeps the loop alive; a step that finds
 * the application gone schedules nothing, and the loop goes with its last handler.
 */
#include "discovery/discovery_loop.hpp"

#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>

#include <exception>
#include <utility>

#include "discovery/system_enumerator.hpp"
#include "lib/async_pools.hpp"


namespace quillmor::discovery {
namespace {

using Clock = std::chrono::steady_clock;
using Listing = Result<std::vector<EnumeratedPort>>;

class DiscoveryLoop : public std::enable_shared_from_this<DiscoveryLoop> {
 public:
  DiscoveryLoop(const std::shared_ptr<App>& app, std::shared_ptr<DiscoveryService> service,
                std::shared_ptr<SerialPortEnumerator> enumerator, DiscoveryLoopOptions options)
      : app_(app),
        service_(std::move(service)),
        enumerator_(std::move(enumerator)),
        options_(options),
        timer_(app->runtime.pools().workers()) {}

  void start() { run_pass(); }

 private:
  // The listing waits on the system, so it runs on the blocking pool; the rest of the pass comes
  // back to the workers.
  void run_pass() {
    auto app = app_.lock();
    if (!app) return;
    boost::asio::post(app->runtime.pools().blocking_pool(), [self = shared_from_this()] {
      Listing listing = self->list_ports();
      // The application is locked afresh, not captured, so a slow listing does not keep it alive.
      auto app = self->app_.lock();
      if (!app) return;
      boost::asio::post(app->runtime.pools().workers(),
                        [self, listing = std::move(listing)]() mutable { self->finish_pass(std::move(listing)); });
    });
  }

  Listing list_ports() {
    // A throwing enumerator becomes an error listing, so the pass still reaches finish_pass and
    // the next tick is still scheduled.
    try {
      return enumerator_->list_ports();
    } catch (const std::exception& e) {
      return Error(std::string("serial-port listing failed: ") + e.what());
    } catch (...) {
      return Error("serial-port listing failed");
    }
  }

  void finish_pass(Listing listing) {
    if (auto app = app_.lock()) complete_scan_pass(*service_, listing, app->events);
    if (!interval_started_) {
      // The interval's first tick completes at once, so the second pass follows the first.
      interval_started_ = true;
      next_tick_ = Clock::now();
    }
    wait_for_tick();
  }

  void wait_for_tick() {
    if (app_.expired()) return;
    auto now = Clock::now();
    // With a 5000 ms interval and a tick due at 5000, a pass ending at 12000 moves the tick to
    // 10000 and runs again; if that ends at 12100, the tick moves to 15000 and a third pass runs,
    // after which the loop waits.
    if (now >= next_tick_) {
      // Ticks keep their schedule: a late pass is followed at once by the ones it missed.
      next_tick_ += options_.interval;
      // The tick is moved before this call because the posted pass may reach finish_pass on
      // another thread before run_pass returns.
      run_pass();
      return;
    }
    // With 350 ms left and a 200 ms slice, the loop wakes after 200 ms, checks the application,
    // then waits the remaining 150.
    timer_.expires_at(std::min(next_tick_, now + options_.slice));
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (ec) return;
      self->wait_for_tick();
    });
  }

  std::weak_ptr<App> app_;
  std::shared_ptr<DiscoveryService> service_;
  std::shared_ptr<SerialPortEnumerator> enumerator_;
  DiscoveryLoopOptions options_;
  boost::asio::steady_timer timer_;
  bool interval_started_ = false;
  Clock::time_point next_tick_{};
};

}  // namespace

std::shared_ptr<DiscoveryService> start_discovery(const std::shared_ptr<App>& app,
                                                  std::shared_ptr<SerialPortEnumerator> enumerator,
                                                  DiscoveryLoopOptions options) {
  auto service = std::make_shared<DiscoveryService>();
  auto loop = std::make_shared<DiscoveryLoop>(app, service, std::move(enumerator), options);
  // Once this function returns, the posted handler is the loop's owner, so the caller need keep
  // only the service.
  boost::asio::post(app->runtime.pools().workers(), [loop] { loop->start(); });
  return service;
}

std::shared_ptr<DiscoveryService> start_discovery(const std::shared_ptr<App>& app) {
  return start_discovery(app, make_system_enumerator());
}

}  // namespace quillmor::discovery
