// The sink cases every HTTP client passes: a body handed to a sink piece by piece leaves the
// reply empty, the ceiling still holds (the sink never gets more than it), and a sink that
// refuses a piece ends the transfer. `get(path)` makes the request for a site that serves
// "/chunked" (900 bytes 'c' in pieces) and "/big-chunked" (over the request's ceiling).
#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "vnk/update/http.hpp"

namespace vnk::update::testing {

template <class Get>
void check_bodies_handed_to_a_sink(Get get) {
  struct Case {
    const char* path;
    bool refuse;
    std::optional<HttpFailureKind> failure;
  } cases[] = {
      {"/chunked", false, std::nullopt},
      {"/big-chunked", false, HttpFailureKind::TooLarge},
      {"/chunked", true, HttpFailureKind::Sink},
  };
  for (const Case& c : cases) {
    auto r = get(std::string(c.path));
    std::string sunk;
    r.on_data = [&](std::string_view piece) -> std::expected<void, std::string> {
      if (c.refuse) return std::unexpected(std::string("disk full"));
      sunk += piece;
      return {};
    };
    auto reply = http_get(r);
    EXPECT_LE(sunk.size(), r.max_body) << c.path;
    if (!c.failure) {
      ASSERT_TRUE(reply) << c.path << ": " << reply.error().text;
      EXPECT_EQ(sunk, std::string(900, 'c'));
      EXPECT_TRUE(reply->body.empty());
      continue;
    }
    ASSERT_FALSE(reply) << c.path;
    EXPECT_EQ(reply.error().kind, *c.failure) << c.path << ": " << reply.error().text;
    if (c.refuse) {
      EXPECT_EQ(reply.error().text, "disk full");
    }
  }
}

}  // namespace vnk::update::testing
