#pragma once

#include <sqlite3.h>

#include <string>
#include <vector>

#include "lib/error.hpp"
#include "lib/json.hpp"

namespace quillmor::records {

// The records of one cloud account (host and tenant) at a time fill the catalogue tables; the
// setting "_sync_account" names it, and every outbox event is stamped with it when it is made.
// Records of other accounts wait in `parked_rows` and their events stay pending, so nothing made
// under one account is ever sent to, or mixed with, another.
//
// Makes `account` the one in use, in one transaction:
// - none in use yet (a new machine, or one from before accounts were kept apart): the account
//   takes on the tables as they are and every event made without an account;
// - the same account: nothing changes;
// - another account: the tables' rows, and the settings that hold the account's team and
//   roast-planner record, are parked under the account in use, those parked under `account` come
//   back, and `account` is in use from now on.
// Answers {"previous": the account in use before or null, "switched": whether rows were swapped}.
//
// An account was once keyed on its host as typed and the tenant's display name ("host|name");
// every such key that names one of `aliases` (the same host in any letter case, the same name)
// is taken over by `account` first, in the events, the parked rows and the account in use, so
// nothing made under the old key is stranded. Only keys of that old form are ever taken over.
//
// With `take` false another account in use is left as it is and the answer carries
// "refused": true: only a connect the user made switches accounts, so a page still working for
// an account another page has switched away from never switches the tables back.
struct AccountAlias {
  std::string host;
  std::string name;
};
Result<Value> use_sync_account(sqlite3* conn, const std::string& account, const std::vector<AccountAlias>& aliases = {},
                               bool take = true);

}  // namespace quillmor::records
