/*
 * Registers the three commands that read, store and delete a credential. Each handler takes its
 * arguments out of the call first, so a bad one fails before any work is queued, and then passes a
 * closure to the blocking pool. The closure owns the key and a share of the store, so it needs
 * nothing from the handler's frame.
 */
#include "shell/secret_commands.hpp"

#include <string>

#include "lib/answer.hpp"
#include "lib/args.hpp"

namespace quillmor::shell {
namespace {

std::string key_arg(const Call& call) {
  auto key = arg<std::string>(call, "key");
  if (key.empty()) args_detail::invalid(call, "key", "the key must not be empty");
  return key;
}

// Like arg<std::string>, but a wrong value is never echoed back: it may be a secret all the same.
std::string secret_arg(const Call& call) {
  auto it = call.args.find("value");
  // Relies on missing() not returning, since the iterator is dereferenced right after.
  if (it == call.args.end()) args_detail::missing(call, "value");
  if (!it->is_string()) args_detail::invalid(call, "value", "invalid type: expected a string");
  return it->get<std::string>();
}

}  // namespace

void register_secret_commands(CommandTable& table, const std::shared_ptr<platform::CredentialStore>& store) {
  auto add = [&table](std::string name, CommandHandler handler) {
    table.add(std::move(name), CommandClass::sync, std::move(handler), CommandAccess::shell_grant);
  };
  add("plugin:secrets|get", [store](Call& call) {
    return answer_from_blocking_pool(call, [store, key = key_arg(call)]() -> Result<Value> {
      auto secret = store->get(key);
      if (!secret) return secret.error();
      // A failed lookup was returned as an error above; a key with no secret answers null, which
      // stays distinct from a stored empty text.
      return *secret ? Value(**secret) : Value(nullptr);
    });
  });
  add("plugin:secrets|set", [store](Call& call) {
    auto key = key_arg(call);
    auto secret = secret_arg(call);
    return answer_from_blocking_pool(
        call, [store, key = std::move(key), secret = std::move(secret)]() -> Result<Value> {
          if (auto saved = store->set(key, secret); !saved) return saved.error();
          return Value(nullptr);
        });
  });
  add("plugin:secrets|delete", [store](Call& call) {
    return answer_from_blocking_pool(call, [store, key = key_arg(call)]() -> Result<Value> {
      if (auto removed = store->remove(key); !removed) return removed.error();
      return Value(nullptr);
    });
  });
}

}  // namespace quillmor::shell
