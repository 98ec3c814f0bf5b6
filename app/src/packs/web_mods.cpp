/*
 * Downloads a JSON list of mods, turns it into records, filters them by address and writes what is
 * left as JSON for the web_mods command. Data runs one way: fetch_web_mods gets the body,
 * read_web_mods parses it under a size limit, keep_site_mods filters and shortens the list, and
 * web_mod_json shapes each entry. A download or parse failure gives up the whole list with a text
 * for the user, while a bad address drops only its own entry.
 */
#include "packs/web_mods.hpp"

#include <fmt/format.h>

#include "program/app.hpp"
#include "program/commands.hpp"
#include "program/site_config.hpp"
#include "vnk/core/record_fields.hpp"
#include "vnk/core/text.hpp"
#include "vnk/update/http.hpp"

namespace vnk::app {

// A mod of the feed: "name" and "url" must be given; an array gives the leading fields.
VNK_RECORD(WebMod, core::ArrayFields::leading, core::field("name", core::FieldRule::required, &WebMod::name),
           core::field("game", &WebMod::game), core::field("updated", &WebMod::updated),
           core::field("url", core::FieldRule::required, &WebMod::url), core::field("slug", &WebMod::slug),
           core::field("cover", &WebMod::cover))

namespace {

// 1 << 20 is 1,048,576 bytes, the 1 MiB named in the messages. It caps both the download and the
// parser's input.
constexpr std::size_t kListLimit = 1u << 20;

// The feed: {"mods": [...]}.
struct Feed {
  std::vector<WebMod> mods;
};
VNK_RECORD(Feed, core::ArrayFields::leading, core::field("mods", &Feed::mods))

bool on_site(std::string_view address, std::string_view prefix) {
  // Compares byte by byte, so an address in another letter case counts as off the site.
  return address.starts_with(prefix) && address.find('"') == std::string_view::npos;
}

}  // namespace

std::expected<std::vector<WebMod>, std::string> read_web_mods(std::string_view document) {
  if (document.size() > kListLimit) return std::unexpected(std::string("danh sách lớn hơn 1 MiB."));
  auto doc = core::parse_json_strict(document);
  if (!doc) return std::unexpected(doc.error());
  auto feed = core::read_record_value<Feed>(*doc);
  if (!feed) return std::unexpected(std::move(feed.error()));
  return std::move(feed->mods);
}

std::vector<WebMod> keep_site_mods(std::vector<WebMod> mods, std::string_view site_prefix) {
  std::vector<WebMod> kept;
  for (WebMod& m : mods) {
    // Counts the mods kept, not those read: with three rejected at the front, eleven entries are
    // looked at to show eight.
    if (kept.size() == kWebModsShown) break;
    if (core::trim(m.name).empty() || !on_site(m.url, site_prefix)) continue;
    // A bad cover costs the mod only its picture; the JSON writers then leave the key out.
    if (m.cover && !on_site(*m.cover, site_prefix)) m.cover.reset();
    kept.push_back(std::move(m));
  }
  return kept;
}

std::expected<std::vector<WebMod>, std::string> fetch_web_mods(const std::string& url, const SiteConfig& site,
                                                               bool allow_loopback_http) {
  update::HttpRequest r;
  r.url = url;
  r.user_agent = "Vantora-App";
  r.timeout = std::chrono::seconds(8);
  r.max_body = kListLimit;
  r.allow_loopback_http = allow_loopback_http;
  r.ca_file = site.ca_file;
  // False for 400 to 599, such as 404 or 503. With 200 or 304 it is true, and the parser judges
  // whatever body came.
  r.accept_status = [](long status) { return status < 400 || status > 599; };
  auto reply = update::http_get(r);
  if (!reply) {
    using K = update::HttpFailureKind;
    // A new failure kind needs its own case here: leaving the switch would reach reply->body with
    // no reply held.
    switch (reply.error().kind) {
      case K::Setup:
      case K::Body:
      case K::Sink: return std::unexpected(reply.error().text);
      case K::TooLarge: return std::unexpected(std::string(kWebModsUnreadablePrefix) + "danh sách lớn hơn 1 MiB.");
      case K::Refused:
      case K::Unsent:
      case K::Status: return std::unexpected(std::string(kWebModsUnreachableText));
    }
  }
  auto mods = read_web_mods(reply->body);
  if (!mods) return std::unexpected(std::string(kWebModsUnreadablePrefix) + mods.error());
  return keep_site_mods(std::move(*mods), site.site_prefix);
}

core::OrderedJson web_mod_json(const WebMod& m) {
  core::OrderedJson j = {{"name", m.name}, {"game", m.game}, {"updated", m.updated}, {"url", m.url}, {"slug", m.slug}};
  if (m.cover) j["cover"] = *m.cover;
  return j;
}

core::Json web_mod_sorted_json(const WebMod& m) {
  core::Json j = {{"name", m.name}, {"game", m.game}, {"updated", m.updated}, {"url", m.url}, {"slug", m.slug}};
  if (m.cover) j["cover"] = *m.cover;
  return j;
}

Answer cmd_web_mods(App& app, const core::Json&) {
  auto mods = fetch_web_mods(app.services.site.mods_url, app.services.site);
  if (!mods) return std::unexpected(mods.error());
  // Starts as an array, so a list with nothing kept is answered as `[]`, not as an error.
  core::OrderedJson list = core::OrderedJson::array();
  for (const WebMod& m : *mods) list.push_back(web_mod_json(m));
  return answer_json(list);
}

}  // namespace vnk::app
