#include "shell/secret_commands.hpp"

#include <string>

#include "commands/blocking_answer.hpp"
#include "lib/args.hpp"

namespace quillmor::shell {
namespace {

constexpr std::string_view kPrefix = "plugin:secrets|";

std::string key_arg(const Call& call) {
  auto key = arg<std::string>(call, "key");
  if (key.empty()) args_detail::invalid(call, "key", "the key must not be empty");
  return key;
}

// Like arg<std::string>, but a wrong value is never echoed back: it may be a secret all the same.
std::string secret_arg(const Call& call) {
  auto it = call.args.find("value");
  if (it == call.args.end()) args_detail::missing(call, "value");
  if (!it->is_string()) args_detail::invalid(call, "value", "invalid type: expected a string");
  return it->get<std::string>();
}

}  // namespace

bool is_secret_command(const Call& call) { return call.name.starts_with(kPrefix); }

Result<Value> run_secret_command(Call& call, const std::shared_ptr<platform::CredentialStore>& store) {
  if (!call.app) return Error("no application to run " + call.name + " on");
  const std::string_view operation = std::string_view(call.name).substr(kPrefix.size());
  if (operation == "get") {
    return commands::answer_from_blocking_pool(call, [store, key = key_arg(call)]() -> Result<Value> {
      auto secret = store->get(key);
      if (!secret) return secret.error();
      return *secret ? Value(**secret) : Value(nullptr);
    });
  }
  if (operation == "set") {
    auto key = key_arg(call);
    auto secret = secret_arg(call);
    return commands::answer_from_blocking_pool(
        call, [store, key = std::move(key), secret = std::move(secret)]() -> Result<Value> {
          if (auto saved = store->set(key, secret); !saved) return saved.error();
          return Value(nullptr);
        });
  }
  if (operation == "delete") {
    return commands::answer_from_blocking_pool(call, [store, key = key_arg(call)]() -> Result<Value> {
      if (auto removed = store->remove(key); !removed) return removed.error();
      return Value(nullptr);
    });
  }
  return Error("command " + call.name + " is not available in this application");
}

}  // namespace quillmor::shell
