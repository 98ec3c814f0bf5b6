#include "shell_script.hpp"

#include "vnk/core/json.hpp"

namespace vnk::shell {

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
              c == '/' || c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string http_shell_script(std::string_view window_label, std::string_view app_version) {
  std::string label, version;
  core::append_json_string(label, window_label);
  core::append_json_string(version, app_version);
  return R"JS((function () {
  'use strict';
  if (window.__VNK_SHELL__) return;
  var label = )JS" + label + R"JS(;
  var version = )JS" + version + R"JS(;
  var source = null;
  var handlers = {};
  var dragEvents = ['drag-enter', 'drag-over', 'drag-leave', 'drag-drop'];
  function ensureSource() {
    if (source) return source;
    source = new EventSource('/events?window=' + encodeURIComponent(label));
    return source;
  }
  function attach(name) {
    if (handlers[name]) return;
    handlers[name] = [];
    if (dragEvents.indexOf(name) >= 0) return;
    ensureSource().addEventListener(name, function (e) {
      var payload = null;
      try { payload = JSON.parse(e.data); } catch (err) { payload = e.data; }
      dispatch(name, payload);
    });
  }
  function dispatch(name, payload) {
    (handlers[name] || []).slice().forEach(function (cb) {
      try { cb({ event: name, payload: payload }); } catch (err) { console.error(err); }
    });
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
  window.__VNK_SHELL__ = Object.freeze({
    windowLabel: label,
    imageBase: '/vnk',
    invoke: function (cmd, args) {
      return fetch('/ipc/' + encodeURIComponent(cmd), {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify(args || {})
      }).then(function (res) {
        return res.text().then(function (text) {
          var value;
          try { value = JSON.parse(text); } catch (err) { throw String(text); }
          if (res.ok) return value;
          throw (value && typeof value.error === 'string') ? value.error : String(text);
        });
      }, function (err) { throw String(err && err.message || err); });
    },
    listen: function (name, cb) {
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

}  // namespace vnk::shell
