#pragma once

#include <sqlite3.h>

#include <string>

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
Result<Value> use_sync_account(sqlite3* conn, const std::string& account);

}  // namespace quillmor::records
