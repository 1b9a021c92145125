// The contracts of the maker's API as the test double checks them: routes,
// member names and types, written independently of the client's tables.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orvek::testing::api_contract {

// True for a known route of "/api" or "/up"; *isLogin says whether it is a
// log-in (which must carry no Authorization header).
bool findRoute(std::string_view path, bool* isLogin = nullptr);

// The problems of a known route's body ("" when it fits): missing, unknown or
// wrongly typed members, an incomplete station report, a device other than
// "ORvekServico", a version query whose data is not "". Does no IO.
std::string checkBody(std::string_view path, const nlohmann::json& body);

} // namespace orvek::testing::api_contract
