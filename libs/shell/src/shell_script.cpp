/*
 * Builds the JavaScript through which a page calls the host and hears its events, and the
 * statements the host runs in a WebKit page. shell_script wraps one of two transports in a common
 * frame that keeps the handlers and publishes window.__VNK_SHELL__. Over HTTP, calls are fetches
 * and events come from a stream; under WebKit, reply_json makes the answer's text, reply_statement
 * carries it to the waiting call by id, and dispatch_statement delivers an event. Text from
 * outside goes into the script as JSON string literals.
 */
#include "shell_script.hpp"

#include <fmt/format.h>

#include "vnk/core/json.hpp"

namespace vnk::shell {

// Accepts ASCII letters, digits and - / : _ only: "drag-drop" passes, while "a b" and an empty
// name fail. A line break cannot pass, which matters as the page's stream reader splits events
// into lines.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // Spelled-out ranges do not depend on the locale, and bytes of non-ASCII UTF-8 fail whether
    // char is signed or not.
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

namespace {

// A JSON string, quotes included, serves as a JavaScript literal; quotes, backslashes and line
// breaks come out escaped, so the text cannot end the literal early.
std::string js_string(std::string_view text) {
  std::string out;
  core::append_json_string(out, text);
  return out;
}

// Commands by fetch, events by one event stream per page (read with fetch, as it carries
// the token header), drops read from the page's own drag events (a browser gives file
// names, not paths). The token comes from the start address's fragment once and then from
// the tab's session storage; the fragment leaves the address bar and the history.
constexpr std::string_view kHttpTransport = R"JS(
  var tokenKey = 'vnk-token';
  var token = (function () {
    var found = /(?:^#|&)token=([0-9a-f]+)/.exec(location.hash);
    if (!found) {
      try { return sessionStorage.getItem(tokenKey) || ''; } catch (err) { return ''; }
    }
    try { sessionStorage.setItem(tokenKey, found[1]); } catch (err) {}
    try { history.replaceState(history.state, '', location.pathname + location.search); } catch (err) {}
    return found[1];
  })();
  var streaming = false;
  function frame(text) {
    var name = 'message';
    var data = [];
    text.split('\n').forEach(function (line) {
      if (line.indexOf('event: ') === 0) name = line.slice(7);
      else if (line.indexOf('data: ') === 0) data.push(line.slice(6));
    });
    if (!data.length) return;
    var payload = null;
    try { payload = JSON.parse(data.join('\n')); } catch (err) { payload = data.join('\n'); }
    dispatch(name, payload);
  }
  // The stream comes back a second after it ends; a refusal ends it for good.
  function stream() {
    fetch('/events?window=' + encodeURIComponent(label), { headers: { 'X-Vantora-Token': token }, cache: 'no-store' })
      .then(function (res) {
        if (!res.ok || !res.body) return false;
        var reader = res.body.getReader();
        var decoder = new TextDecoder();
        var buffer = '';
        function pump() {
          return reader.read().then(function (chunk) {
            if (chunk.done) return true;
            buffer += decoder.decode(chunk.value, { stream: true });
            for (var end = buffer.indexOf('\n\n'); end >= 0; end = buffer.indexOf('\n\n')) {
              frame(buffer.slice(0, end));
              buffer = buffer.slice(end + 2);
            }
            return pump();
          });
        }
        return pump();
      })
      .catch(function () { return true; })
      .then(function (again) { if (again) setTimeout(stream, 1000); });
  }
  function attach(name) {
    if (handlers[name]) return;
    handlers[name] = [];
    if (dragEvents.indexOf(name) >= 0 || streaming) return;
    streaming = true;
    stream();
  }
  function paths(e) {
    var out = [];
    var files = (e.dataTransfer && e.dataTransfer.files) || [];
    for (var i = 0; i < files.length; i++) out.push(files[i].path || files[i].name);
    return out;
  }
  ['dragenter', 'dragover', 'dragleave', 'drop'].forEach(function (type, i) {
    window.addEventListener(type, function (e) {
      if (!handlers[dragEvents[i]] || !handlers[dragEvents[i]].length) return;
      e.preventDefault();
      dispatch(dragEvents[i], { paths: paths(e) });
    });
  });
  function send(cmd, args) {
    return fetch('/ipc/' + encodeURIComponent(cmd), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Vantora-Token': token },
      body: JSON.stringify(args)
    }).then(function (res) {
      return res.text().then(function (text) {
        var value;
        try { value = JSON.parse(text); } catch (err) { throw String(text); }
        if (res.ok) return value;
        throw (value && typeof value.error === 'string') ? value.error : String(text);
      });
    }, fail);
  }
)JS";

// Commands through the script message handler: each call carries an id, and the host
// answers it by calling the reply function with {"value": v} or {"error": t}; events and
// drops are pushed by the host through the dispatch function.
constexpr std::string_view kWebKitTransport = R"JS(
  var pending = {};
  var nextId = 0;
  function attach(name) {
    if (!handlers[name]) handlers[name] = [];
  }
  Object.defineProperty(window, '@DISPATCH@', {
    value: function (name, text) {
      var payload = null;
      try { payload = JSON.parse(text); } catch (err) { payload = text; }
      dispatch(String(name), payload);
    }
  });
  Object.defineProperty(window, '@REPLY@', {
    value: function (id, text) {
      var call = pending[id];
      if (!call) return;
      delete pending[id];
      var reply = null;
      try { reply = JSON.parse(text); } catch (err) { call.reject(String(text)); return; }
      if (reply && Object.prototype.hasOwnProperty.call(reply, 'error')) call.reject(String(reply.error));
      else call.resolve(reply ? reply.value : null);
    }
  });
  function send(cmd, args) {
    var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers['@HANDLER@'];
    if (!channel) return Promise.reject('no command channel');
    return new Promise(function (resolve, reject) {
      var id = ++nextId;
      pending[id] = { resolve: resolve, reject: reject };
      try {
        channel.postMessage(JSON.stringify({ id: id, cmd: cmd, args: args }));
      } catch (err) {
        delete pending[id];
        reject(String(err && err.message || err));
      }
    });
  }
)JS";

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the pattern is not
  // replaced again: X to XX in "aXb" gives "aXXb". The pattern must not be empty, as it would
  // match without end.
  for (auto pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
    text.replace(pos, from.size(), to);
  return text;
}

}  // namespace

// The transport is pasted inside the frame's function, so it shares label, handlers, dragEvents,
// dispatch and fail, and must itself define attach and send. Over HTTP the first listener for an
// event other than a drag starts the page's one stream. Its reader cuts at blank lines and keeps
// the remainder: a chunk "event: a\ndata: 1\n\neve" dispatches a with 1 and leaves "eve" for the
// next chunk. Drag events are paired by index, so dragEvents must keep the order of the browser's
// names in the transport.
std::string shell_script(ScriptTransport transport, std::string_view window_label, std::string_view app_version,
                         std::string_view image_base) {
  // Placeholders are filled in the WebKit text alone, before label, version and image base are
  // added, so a label that happens to contain "@REPLY@" stays as it is.
  std::string transport_js = transport == ScriptTransport::Http
                                 ? std::string(kHttpTransport)
                                 : replace_all(replace_all(replace_all(std::string(kWebKitTransport), "@DISPATCH@",
                                                                       kWebKitDispatch),
                                                           "@REPLY@", kWebKitReply),
                                               "@HANDLER@", kWebKitMessageHandler);
  // A second run in the same page returns at once, keeping the handlers already registered.
  // dispatch walks a copy of the list, so a handler that removes itself does not make the next one
  // be skipped, and one that throws does not stop the rest. listen calls attach before it pushes,
  // since attach creates the list.
  return R"JS((function () {
  'use strict';
  if (window.__VNK_SHELL__) return;
  var label = )JS" + js_string(window_label) + R"JS(;
  var version = )JS" + js_string(app_version) + R"JS(;
  var imageBase = )JS" + js_string(image_base) + R"JS(;
  var handlers = {};
  var dragEvents = ['drag-enter', 'drag-over', 'drag-leave', 'drag-drop'];
  function dispatch(name, payload) {
    (handlers[name] || []).slice().forEach(function (cb) {
      try { cb({ event: name, payload: payload }); } catch (err) { console.error(err); }
    });
  }
  function fail(err) { throw (typeof err === 'string') ? err : String(err && err.message || err); }
)JS" + transport_js + R"JS(
  window.__VNK_SHELL__ = Object.freeze({
    windowLabel: label,
    imageBase: imageBase,
    invoke: function (cmd, args) { return send(String(cmd), args || {}); },
    listen: function (name, cb) {
      name = String(name);
      attach(name);
      handlers[name].push(cb);
      return Promise.resolve(function () {
        var list = handlers[name] || [];
        var i = list.indexOf(cb);
        if (i >= 0) list.splice(i, 1);
      });
    },
    appVersion: function () { return Promise.resolve(version); }
  });
})();
)JS";
}

std::string dispatch_statement(std::string_view event, std::string_view payload_json) {
  // Does nothing when the page has not defined the function. The payload is encoded a second time,
  // as a string, because the page runs JSON.parse on it: {"n":1} is passed as "{\"n\":1}".
  return fmt::format("window.{0} && window.{0}({1}, {2});", kWebKitDispatch, js_string(event), js_string(payload_json));
}

std::string reply_statement(std::uint64_t id, std::string_view reply_json) {
  // The id goes in as a bare number and must be the one the page sent with the call; the page
  // forgets it on the first reply, so a repeated one is ignored.
  return fmt::format("window.{0} && window.{0}({1}, {2});", kWebKitReply, id, js_string(reply_json));
}

std::string reply_json(const CommandAnswer& answer) {
  // The value is pasted unescaped, so it must already be complete JSON: null gives {"value":null}.
  // An empty one would give text the page cannot parse, and the call would be rejected with that
  // text.
  if (answer) return "{\"value\":" + *answer + "}";
  std::string text = "{\"error\":";
  // An error is plain text and is escaped here. The page rejects the call on seeing the error key,
  // whatever the text holds.
  core::append_json_string(text, answer.error());
  return text + "}";
}

}  // namespace vnk::shell
