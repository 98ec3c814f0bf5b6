/* VNKMock: the preview backend. In a plain browser (no shell) the bridge sends commands and
   event subscriptions here: sample answers after a short delay, a small simulated pack
   registry and settings record, and the progress events of a launch, an import and an
   update install. Query parameters of the page switch it into error and edge scenarios.

   Layout: shared helpers and the event table, then one block per view (settings, play, pack
   dialog, career, update) with its samples and simulated commands, then the command table,
   grouped by the same views. */
(function () {
  'use strict';

  /* ==================== foundation ==================== */

  var SITE_ROOT = 'https://@VNK_SITE_HOST@';
  var SETTINGS_KEY = 'vnk-mock-settings-v1';
  var GIB = 1073741824;
  var LOADED_AT = Date.now();

  function queryParam(name) {
    try {
      return new URLSearchParams(window.location.search).get(name);
    } catch (err) {
      return null;
    }
  }

  function clone(v) { return v === undefined ? undefined : JSON.parse(JSON.stringify(v)); }
  function delay(ms) { return new Promise(function (resolve) { setTimeout(resolve, ms); }); }
  function fail(text) { return Promise.reject(new Error(text)); }
  function demo() { return queryParam('demo'); }
  function leParam() { return queryParam('le'); }
  function noLe() { return demo() === 'no-le' || leParam() === 'none'; }

  // A small deterministic random source, so the samples are the same on every load.
  function rng(seed) {
    var s = seed >>> 0;
    return function () {
      s = (s * 1664525 + 1013904223) >>> 0;
      return s / 4294967296;
    };
  }

  // ---- events ----
  var listeners = {};

  function emit(name, payload) {
    var set = listeners[name];
    if (!set) return;
    Array.from(set).forEach(function (cb) {
      try {
        cb(payload);
      } catch (err) {
        console.error('Mock listener error:', err);
      }
    });
  }

  function listen(name, cb) {
    if (!listeners[name]) listeners[name] = new Set();
    listeners[name].add(cb);
    if (name === 'save-changed' && demo() === 'save-changed') {
      var wait = Number(queryParam('demoDelay'));
      if (!isFinite(wait) || wait === 0) wait = 900;
      setTimeout(function () {
        var save = MOCK_SAVES[0];
        if (queryParam('rename') === '1') {
          var renamed = 'CmMgrC20261210180000001';
          save.path = save.path.slice(0, save.path.length - save.file_name.length) + renamed;
          save.file_name = renamed;
          save.modified = new Date().toISOString();
        }
        emit('save-changed', { path: save.path });
      }, wait);
    }
    if (name === 'update-available' && (queryParam('update') === '1' || queryParam('update') === 'install-error')) {
      setTimeout(function () { emit('update-available', sampleUpdate()); }, 250);
    }
    return Promise.resolve(function () { if (listeners[name]) listeners[name].delete(cb); });
  }

  /* ==================== view: settings ==================== */
  var settings = {
    default_mode: 'le',
    theme: 'system',
    watch_saves: true,
    minimize_to_tray_on_launch: false,
    settings_dir: 'C:\\Users\\<Đã che>\\Documents\\FC 27\\settings',
    le_choice: 'auto',
    le_custom_dir: null
  };
  try {
    var stored = JSON.parse(window.localStorage.getItem(SETTINGS_KEY));
    if (stored && typeof stored === 'object' && !Array.isArray(stored)) {
      delete stored.auto_update_check;
      Object.keys(stored).forEach(function (k) { settings[k] = stored[k]; });
    }
  } catch (err) { /* no stored settings */ }
  if (leParam() !== null) {
    settings.le_choice = 'auto';
    settings.le_custom_dir = null;
  }

  function storeSettings() {
    if (leParam() !== null) return;
    try {
      window.localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings));
    } catch (err) { /* storage errors are ignored */ }
  }

  /* ==================== view: play ==================== */

  // ---- sample packs ----
  var MOCK_PACK = {
    found: true,
    pack: {
      root: 'D:\\Vantora\\Sao Vàng FC 27',
      name: 'Sao Vàng FC 27',
      game: 'FC27',
      pack_id: 'sao-vang-fc27',
      game_tu: '17.1.2.0',
      has_live_editor: true,
      squads: ['Squads20261201120000'],
      mods: [
        { name: 'Sao Vàng - Giải đấu.fifamod', size: 2254857830 },
        { name: 'Sao Vàng - Áo đấu.fifamod', size: 1503238553 },
        { name: 'Sao Vàng - Sân vận động.fifamod', size: 3328599654 },
        { name: 'Sao Vàng - Gameplay.fifamod', size: 48234496 }
      ]
    },
    game_version: '17.1.2.0',
    checks: [
      { id: 'mm_running', level: 'ok', message: 'FIFA Mod Manager chưa mở.' },
      { id: 'mm_exe', level: 'ok', message: 'Đã có FIFA Mod Manager trong bản Mod.' },
      { id: 'le_exe', level: 'ok', message: 'Đã có Live Editor.' },
      { id: 'mod_lib', level: 'ok', message: 'Thư viện mod của game sẵn sàng.' },
      { id: 'game_ver', level: 'ok', message: 'Phiên bản game khớp với bản Mod.' },
      { id: 'squads_crc', level: 'ok', message: 'File đội hình khớp với bản Mod.' }
    ]
  };

  var INITIAL_PACKS = [
    { root: 'D:\\Vantora\\Sao Vàng FC 27', name: 'Sao Vàng FC 27', game: 'FC27', has_live_editor: true, bundled: true, current: true },
    { root: 'D:\\Vantora\\Mùa Giải Mới FC 27', name: 'Mùa Giải Mới FC 27', game: 'FC27', has_live_editor: true, bundled: true, current: false },
    { root: 'E:\\Mods\\Huyen Thoai FC 26', name: 'Huyền Thoại', game: 'FC26', has_live_editor: false, bundled: false, current: false }
  ];

  var registry = null;
  function packs() {
    if (registry) return registry;
    var d = demo();
    var p = queryParam('packs');
    var n = 3;
    if (d === 'no-pack' || p === '0') n = 0;
    else if (d === 'one-pack' || p === '1') n = 1;
    else if (p === '2') n = 2;
    registry = clone(INITIAL_PACKS.slice(0, n));
    return registry;
  }
  function currentEntry() {
    var list = packs();
    return list.find(function (e) { return e.current; }) || list[0] || null;
  }

  // ---- Live Editor candidates ----
  function versionParts(v) {
    var m = /^v?(\d+(?:\.\d+)*)$/i.exec(String(v || '').trim());
    return m ? m[1].split('.').map(Number) : null;
  }
  function compareVersions(a, b) {
    var pa = versionParts(a), pb = versionParts(b);
    if (!pa && !pb) return 0;
    if (!pa) return -1;
    if (!pb) return 1;
    for (var i = 0; i < Math.max(pa.length, pb.length); i++) {
      var x = pa[i] || 0, y = pb[i] || 0;
      if (x !== y) return x < y ? -1 : 1;
    }
    return 0;
  }
  var SOURCE_RANK = { custom: 3, external: 2, pack: 1 };
  function better(a, b) {  // true when a goes before b
    var sa = a.supports_game === true, sb = b.supports_game === true;
    if (sa !== sb) return sa;
    var c = compareVersions(a.version, b.version);
    if (c !== 0) return c > 0;
    return SOURCE_RANK[a.source] > SOURCE_RANK[b.source];
  }
  function best(list) {
    return list.reduce(function (acc, c) { return !acc || better(c, acc) ? c : acc; }, null);
  }

  function getMockLiveEditorData(entry) {
    var game = entry && entry.game === 'FC26' ? 'FC26' : 'FC27';
    var le = leParam();
    var gameTu = le === 'old' ? '1.4.0' : le === 'unknown' ? null : game === 'FC26' ? '1.2.0' : '1.3.0';
    var ownSupport = le === 'old' ? false : le === 'unknown' ? null : true;
    var hasOwn = !!(entry && entry.has_live_editor) && !noLe();
    var list = [];
    if (entry && game === 'FC27') {
      if (hasOwn) list.push({ dir: entry.root + '\\Main\\le', version: '27.2.2', source: 'pack', supports_game: ownSupport, game: game });
      if (!noLe()) {
        if (le === 'old') {
          list.push({ dir: 'C:\\Users\\<Đã che>\\Desktop\\FC 27 Live Editor 27.1.9', version: '27.1.9', source: 'external', supports_game: false, game: game });
        } else if (le === 'unknown') {
          list.push({ dir: 'C:\\Users\\<Đã che>\\Desktop\\FC 27 Live Editor 27.2.3', version: '27.2.3', source: 'external', supports_game: null, game: game });
        } else {
          list.push({ dir: 'C:\\Users\\<Đã che>\\Desktop\\FC 27 Live Editor 27.2.3', version: '27.2.3', source: 'external', supports_game: true, game: game });
          list.push({ dir: 'C:\\Users\\<Đã che>\\Downloads\\FC 27 Live Editor 27.1.9', version: '27.1.9', source: 'external', supports_game: false, game: game });
        }
      }
    } else if (entry && hasOwn) {
      list.push({ dir: entry.root + '\\le', version: '26.1.0', source: 'pack', supports_game: ownSupport, game: game });
    }
    if (entry && settings.le_custom_dir) {
      list.push({ dir: settings.le_custom_dir, version: game === 'FC26' ? '26.1.1' : '27.2.4', source: 'custom', supports_game: ownSupport, game: game });
    }
    var choice = ['auto', 'pack', 'external'].indexOf(settings.le_choice) >= 0 ? settings.le_choice : 'auto';
    var own = list.find(function (c) { return c.source === 'pack'; }) || null;
    var chosen = null, reason = null;
    if (choice === 'pack') {
      chosen = own;
      reason = 'Đang đặt luôn dùng bản trong bản Mod.';
    } else if (choice === 'external') {
      chosen = list.find(function (c) { return c.source === 'custom'; }) ||
        best(list.filter(function (c) { return c.source === 'external'; }));
      reason = 'Đang ưu tiên bản riêng của bạn.';
      if (!chosen) {
        chosen = own;
        reason = 'Chưa có bản riêng nên tạm dùng bản trong bản Mod.';
      }
    } else {
      chosen = best(list);
      if (chosen) {
        if (chosen.supports_game === true) reason = 'Chọn bản mới nhất hỗ trợ game TU ' + gameTu + '.';
        else if (chosen.supports_game === false) reason = 'Chưa có bản nào hỗ trợ game TU ' + gameTu + '; tạm chọn bản mới nhất.';
        else reason = 'Chọn bản mới nhất phù hợp với thiết lập.';
      }
    }
    var candidates = list.map(function (c) {
      var out = clone(c);
      out.chosen = c === chosen;
      return out;
    });
    var info = chosen ? {
      dir: chosen.dir, version: chosen.version, source: chosen.source, supports_game: chosen.supports_game,
      game_tu: gameTu, reason: reason
    } : null;
    return { candidates: candidates, chosen: info, count: list.length };
  }

  function buildPackInfoFromEntry(entry) {
    if (!entry) return { found: false, pack: null, game_version: null, live_editor: null, live_editor_count: 0, checks: [] };
    var info = clone(MOCK_PACK);
    var game = entry.game || 'FC27';
    info.pack.root = entry.root;
    info.pack.name = entry.name;
    info.pack.game = game;
    info.pack.has_live_editor = !!entry.has_live_editor && !noLe();
    info.pack.bundled = entry.bundled !== false;
    info.pack.game_tu = game === 'FC26' ? '16.1.0.0' : '17.1.2.0';
    info.game_version = info.pack.game_tu;
    info.display_mode = game === 'FC27' ? (queryParam('display') || 'borderless') : null;
    var compat = queryParam('compat');
    var labels = compat === 'mod_old' ? ['TU 1.4.0', 'TU 1.3.0'] : compat === 'game_old' ? ['TU 1.2.0', 'TU 1.3.0'] : ['TU 1.3.0', 'TU 1.3.0'];
    info.compat = {
      status: compat === 'mod_old' || compat === 'game_old' ? compat : 'ok',
      game_label: labels[0],
      pack_label: labels[1],
      download_url: SITE_ROOT
    };
    var le = getMockLiveEditorData(entry);
    info.live_editor = le.chosen;
    info.live_editor_count = le.count;
    if (!le.chosen) {
      info.checks[2] = { id: 'le_exe', level: 'warn', message: 'Không tìm thấy Live Editor (Launcher.exe). Bạn vẫn có thể chơi ở chế độ không Live Editor.' };
    }
    if (demo() === 'error') {
      info.checks[0] = { id: 'mm_running', level: 'error', message: 'FIFA Mod Manager đang mở. Hãy đóng cửa sổ Mod Manager cũ rồi bấm Kiểm tra lại.' };
    }
    return info;
  }

  // ---- launch and report ----
  var LAUNCH_STEPS = [
    { id: 'preflight', title: 'Kiểm tra môi trường trước khi mở', real: 'Mọi kiểm tra đều ổn.', dry: 'Xem trước: sẽ kiểm tra Mod Manager, Live Editor và phiên bản game.' },
    { id: 'squads', title: 'Kiểm tra và chép file đội hình', real: 'Đã chép file đội hình vào thư mục settings của game.', dry: 'Xem trước: sẽ chép file đội hình nếu khác bản trong game.' },
    { id: 'mods', title: 'Liên kết các file mod vào Mod Manager', real: 'Đã liên kết 4 file mod.', dry: 'Xem trước: sẽ liên kết 4 file mod vào thư viện của Mod Manager.' },
    { id: 'le', title: 'Mở Live Editor (Launcher.exe)', real: 'Đã mở Live Editor.', dry: 'Xem trước: sẽ mở Live Editor trước khi vào game.' },
    { id: 'mm', title: 'Mở FIFA Mod Manager', real: 'Đã mở FIFA Mod Manager.', dry: 'Xem trước: sẽ mở FIFA Mod Manager với bản Mod này.' }
  ];

  function launch(args) {
    var mode = args && args.mode === 'no_le' ? 'no_le' : 'le';
    var dry = !!(args && args.dryRun === true);
    var wait = dry ? 110 : 180;
    var steps = [];
    var chain = Promise.resolve();
    LAUNCH_STEPS.forEach(function (s) {
      chain = chain.then(function () { return delay(wait); }).then(function () {
        var skipped = (s.id === 'le' && (dry || mode === 'no_le')) || (s.id === 'mm' && dry);
        var detail = dry ? s.dry : s.real;
        if (s.id === 'le' && mode === 'no_le') detail = 'Đã bỏ qua vì bạn chọn chế độ không Live Editor.';
        var step = { id: s.id, title: s.title, status: skipped ? 'skipped' : 'done', detail: detail };
        steps.push(step);
        emit('launch-step', step);
      });
    });
    return chain.then(function () {
      return { steps: steps, warnings: [], launched: dry ? [] : mode === 'le' ? ['Launcher.exe', 'FIFA Mod Manager.exe'] : ['FIFA Mod Manager.exe'] };
    });
  }

  function collectReport(args) {
    var note = args && typeof args.note === 'string' ? args.note.trim() : '';
    var noteSize = Math.max(48, 2 * note.length + 64);
    return {
      zip_path: 'C:\\Users\\<Đã che>\\Desktop\\Vantora-bao-loi-20261209-1830.zip',
      files: [
        { name: 'nhat_ky_loi.txt', size: 48210 },
        { name: 'mod_manager.log', size: 12940 },
        { name: 'live_editor.log', size: 8420 },
        { name: 'thong_tin_may.txt', size: 2150 },
        { name: 'mo_ta_loi.txt', size: noteSize }
      ],
      total_size: 71720 + noteSize,
      dropped_logs: demo() === 'report-dropped' ? ['mod_manager.2026-11-02.log', 'live_editor.2026-10-28.log'] : []
    };
  }

  // ---- published mods ----
  var WEB_MODS = [
    { name: 'Sao Vàng FC 27 - bản 3', game: 'FC27', updated: '29/11/2026', url: SITE_ROOT + '/mod/sao-vang-fc-27' },
    { name: 'Mùa Giải Mới FC 27', game: 'FC27', updated: '21/11/2026', url: SITE_ROOT + '/mod/mua-giai-moi-fc-27' },
    { name: 'Châu Á Mở Rộng', game: 'FC27', updated: '02/11/2026', url: SITE_ROOT + '/mod/chau-a' }
  ];

  /* ==================== view: pack dialog ==================== */

  // ---- archives and import ----
  var SAMPLE_RAR = 'D:\\Tải về\\Sao Vàng FC 27 - v3.part01.rar';
  var SAMPLE_DEST = 'D:\\Vantora';
  var PACK_FILES = ['Main\\mm\\FIFA Mod Manager.exe', 'Main\\mm\\mods\\sao_vang_giai_dau.fifamod', 'Main\\mm\\mods\\sao_vang_ao_dau.fifamod',
    'Main\\mm\\mods\\sao_vang_san.fifamod', 'Main\\mm\\mods\\sao_vang_gameplay.fifamod', 'Main\\le\\Launcher.exe',
    'Main\\le\\FCLiveEditor.DLL', 'Main\\squads\\Squads20261201120000'];
  var cancelImport = false;

  function gib(n) { return Math.round(n * GIB); }

  function inspect(path) {
    var d = demo();
    var r = {
      archive: path || SAMPLE_RAR, pack_name: 'Sao Vàng FC 27 - v3', game: 'FC27', unpacked_size: gib(11.4), file_count: 148,
      multi_volume: true, encrypted: false, is_pack: true, unsafe_entries: [], dest_parent: SAMPLE_DEST, dest_free: gib(42.6),
      same_drive_as_library: true, exists: false, older: null
    };
    if (d === 'rar-bad') {
      r.pack_name = ''; r.game = null; r.unpacked_size = 0; r.file_count = 0; r.multi_volume = false; r.is_pack = false;
    } else if (d === 'rar-space') {
      r.unpacked_size = gib(14.8); r.dest_free = gib(9.4);
    } else if (d === 'rar-older') {
      r.older = { root: INITIAL_PACKS[0].root, name: INITIAL_PACKS[0].name };
    } else if (d === 'rar-exists') {
      r.pack_name = INITIAL_PACKS[0].name; r.exists = true;
    } else if (d === 'rar-diff') {
      r.dest_parent = 'E:\\Games\\Vantora'; r.dest_free = gib(128.0); r.same_drive_as_library = false;
    } else if (d === 'rar-encrypted') {
      r.encrypted = true;
    }
    return r;
  }

  function importRar(args) {
    var info = inspect(args.path);
    var total = info.unpacked_size || gib(11.4);
    var dest = String(args.destParent || info.dest_parent || SAMPLE_DEST).replace(/[\\/]+$/, '');
    var name = info.pack_name || 'Bản Mod mới';
    var root = dest + '\\' + name;
    cancelImport = false;
    var step = 0;
    function next() {
      if (step === 50) return finish();
      return delay(120).then(function () {
        step += 1;
        if (cancelImport) throw 'Đã huỷ giải nén.';
        if (demo() === 'rar-fail' && step >= 22) {
          throw 'File RAR bị hỏng ở Main\\mm\\mod_cua_bo\\x.fifamod. Hãy tải lại file rồi thử lại.';
        }
        emit('import-progress', {
          done_bytes: step === 50 ? total : Math.round(total * step / 50),
          total_bytes: total,
          current_file: name + '\\' + PACK_FILES[Math.min(7, Math.floor(step * 8 / 50))]
        });
        return next();
      });
    }
    function finish() {
      var list = packs();
      if (info.older) registry = list = list.filter(function (e) { return e.root !== info.older.root; });
      list.forEach(function (e) { e.current = false; });
      var entry = { root: root, name: name, game: info.game || 'FC27', has_live_editor: true, bundled: true, current: true };
      list.unshift(entry);
      return { root: root, pack_info: buildPackInfoFromEntry(entry), older: info.older, archive: info.archive };
    }
    return next();
  }

  /* ==================== view: career ==================== */

  // ---- sample saves and analysis ----
  var SETTINGS_DIR = 'C:\\Users\\<Đã che>\\Documents\\FC 27\\settings\\';
  var MOCK_SAVES = [
    { path: SETTINGS_DIR + 'CmMgrC20261209181500012', file_name: 'CmMgrC20261209181500012', title: 'Hà Nội Xanh - Mùa 3',
      size: 18874368, modified: new Date(LOADED_AT - 14 * 60000).toISOString(), modified_ms: LOADED_AT - 14 * 60000 },
    { path: SETTINGS_DIR + 'CmMgrC20261204163710028', file_name: 'CmMgrC20261204163710028', title: 'Sao Đỏ United - Mùa 1',
      size: 17301504, modified: new Date(LOADED_AT - 28 * 3600000).toISOString(), modified_ms: LOADED_AT - 28 * 3600000 }
  ];

  var TEAM_NAMES = ['Hà Nội Xanh', 'Northbridge City', 'Kingsport Athletic', 'Redvale United', 'Westmoor Rovers', 'Ashford Town',
    'Eastgate Wanderers', 'Harbour Albion', 'Millbrook FC', 'Stonehaven', 'Oakfield Rangers', 'Riverside County',
    'Brackenfield', 'Crownhill', 'Dunmore Park', 'Elmstead', 'Foxley Athletic', 'Greystone', 'Highcliff', 'Ironbridge'];
  var SPAIN_NAMES = ['Real Montalvo', 'Atlético Sierra', 'CD Marisma', 'Villa Dorada', 'UD Castellar', 'Racing Olmedo',
    'Sporting Levante Alto', 'CF Peñaroja'];
  var VN_NAMES = ['Sông Hồng FC', 'Cảng Sài Gòn', 'Đồng Tháp Xanh', 'Núi Ngự Bình', 'Hải Phòng Biển', 'Thanh Hoá Lam Sơn'];
  var FIRST = ['Nguyễn', 'Trần', 'Lê', 'Phạm', 'James', 'Lucas', 'Mateo', 'Oliver', 'Noah', 'Hugo', 'Leon', 'Marco', 'Diego', 'Ethan', 'Kai'];
  var LAST = ['Văn Hậu', 'Quang Hải', 'Tiến Linh', 'Hoàng Đức', 'Walker', 'Silva', 'Moreno', 'Brandt', 'Rossi', 'Dubois', 'Kovač', 'Okafor', 'Lindqvist', 'Navarro', 'Hayes'];
  var NATIONS = ['Việt Nam', 'Anh', 'Tây Ban Nha', 'Pháp', 'Đức', 'Ý', 'Brazil', 'Argentina'];
  var GROWTH_KEYS = ['acceleration', 'sprintspeed', 'finishing', 'shotpower', 'shortpassing', 'longpassing', 'vision',
    'dribbling', 'ballcontrol', 'agility', 'reactions', 'composure', 'interceptions', 'standingtackle', 'stamina', 'strength'];

  function teamName(id) {
    if (id >= 1 && id <= 20) return TEAM_NAMES[id - 1];
    if (id >= 241 && id <= 248) return SPAIN_NAMES[id - 241];
    if (id >= 111 && id <= 116) return VN_NAMES[id - 111];
    if (id === 243) return SPAIN_NAMES[2];
    return 'Đội ' + id;
  }

  // The sample's random source and its helpers; every sample player gets a rising id. The
  // builders below draw from it in a fixed order, so the sample is the same on every load.
  function sampleSource(seed) {
    var r = rng(seed), pid = 200000;
    var g = {
      r: r,
      pick: function (list) { return list[Math.floor(r() * list.length)]; },
      int: function (a, b) { return a + Math.floor(r() * (b - a + 1)); },
      person: function (teamid) {
        pid += g.int(3, 40);
        return { playerid: pid, name: g.pick(FIRST) + ' ' + g.pick(LAST), teamid: teamid, team: teamName(teamid) };
      }
    };
    return g;
  }

  function idRange(from, to) {
    var ids = [];
    for (var i = from; i <= to; i++) ids.push(i);
    return ids;
  }

  function ranked(list, key) { return list.sort(function (a, b) { return b[key] - a[key]; }); }

  function leagueRows(g, ids, played) {
    var rows = ids.map(function (id) {
      var w = played ? g.int(2, 12) : 0, d = played ? g.int(0, 5) : 0, l = played ? Math.max(0, played - w - d) : 0;
      var gf = played ? w * 2 + g.int(0, 6) : 0, ga = played ? l * 2 + g.int(0, 6) : 0;
      return { teamid: id, team: teamName(id), played: w + d + l, won: w, drawn: d, lost: l, gf: gf, ga: ga, gd: gf - ga,
        pts: w * 3 + d, prev_pos: g.int(0, ids.length), prev_league_id: 0, champion: false, unbeaten_league: false };
    });
    rows.sort(function (a, b) { return b.pts - a.pts || b.gd - a.gd || a.team.localeCompare(b.team); });
    rows.forEach(function (row, i) { row.pos = i + 1; });
    return rows;
  }

  var ENGLAND_IDS = idRange(1, 20);
  var SAMPLE_POSITIONS = ['GK', 'CB', 'CB', 'RB', 'LB', 'CDM', 'CM', 'CAM', 'RW', 'LW', 'ST'];

  // The league tables tab.
  function sampleLeagues(g) {
    return [
      { leagueid: 13, name: 'Premier League', country: 'Anh', level: 1, is_international: false, has_stats: true, groups: 1, rows: leagueRows(g, ENGLAND_IDS, 15) },
      { leagueid: 14, name: 'Championship', country: 'Anh', level: 2, is_international: false, has_stats: false, groups: 1, rows: leagueRows(g, [21, 22, 23, 24, 25, 26], 0) },
      { leagueid: 53, name: 'LaLiga', country: 'Tây Ban Nha', level: 1, is_international: false, has_stats: true, groups: 1, rows: leagueRows(g, [241, 242, 243, 244, 245, 246, 247, 248], 14) },
      { leagueid: 222, name: 'V.League 1', country: 'Việt Nam', level: 1, is_international: false, has_stats: true, groups: 1, rows: leagueRows(g, [111, 112, 113, 114, 115, 116], 12) },
      { leagueid: 1001, name: 'Cúp C1 châu Âu', country: '', level: 1, is_international: true, has_stats: true, groups: 2, rows: leagueRows(g, [1, 2, 241, 243, 3, 242, 111, 244], 4) },
      { leagueid: 341, name: 'Liga Nam Mỹ', country: 'Brazil', level: 1, is_international: false, has_stats: true, groups: 2, rows: leagueRows(g, [301, 302, 303, 304, 305, 306], 8) }
    ];
  }

  function leagueOfTeam(t) { return t > 240 ? 'LaLiga' : t > 110 && t < 200 ? 'V.League 1' : 'Premier League'; }

  // The scorers tab: the world list and the list of each league.
  function sampleScorers(g) {
    function scorer(teamid, league) {
      var p = g.person(teamid);
      p.league = league;
      p.apps = g.int(8, 15);
      p.goals = g.int(2, 14);
      p.yellows = g.int(0, 5);
      p.reds = g.int(0, 1);
      p.form = Math.round((6 + g.r() * 3) * 10) / 10;
      return p;
    }
    var world = ranked([1, 2, 3, 241, 243, 111, 4, 244].map(function (t) { return scorer(t, leagueOfTeam(t)); }), 'goals');
    var byLeague = {
      '13': ranked([1, 2, 3, 4, 5].map(function (t) { return scorer(t, 'Premier League'); }), 'goals'),
      '53': ranked([241, 243, 244, 245].map(function (t) { return scorer(t, 'LaLiga'); }), 'goals'),
      '222': ranked([111, 112, 113].map(function (t) { return scorer(t, 'V.League 1'); }), 'goals')
    };
    return { world: world, byLeague: byLeague };
  }

  // The discipline tab.
  function sampleDiscipline(g) {
    return [1, 5, 7, 241, 112].map(function (t) {
      var p = g.person(t);
      p.league = leagueOfTeam(t);
      p.apps = g.int(8, 15); p.yellows = g.int(3, 8); p.reds = g.int(0, 2); p.points = p.yellows + p.reds * 3;
      return p;
    }).sort(function (a, b) { return b.points - a.points; });
  }

  // The top players and young talents tabs.
  function samplePlayers(g) {
    function rated(teamid, young) {
      var p = g.person(teamid);
      p.position = g.int(0, 27);
      p.nation = g.pick(NATIONS);
      var year = young ? g.int(2006, 2009) : g.int(1992, 2003);
      p.birth_date = year + '-0' + g.int(1, 9) + '-1' + g.int(0, 9);
      p.overall = young ? g.int(62, 74) : g.int(80, 91);
      p.potential = young ? g.int(80, 90) : p.overall + g.int(0, 3);
      return p;
    }
    return {
      top: ranked([1, 2, 241, 243, 3, 1, 4, 242, 111, 5].map(function (t) { return rated(t, false); }), 'overall'),
      prospects: ranked([1, 241, 2, 111, 3, 243, 6, 1].map(function (t) { return rated(t, true); }), 'potential')
    };
  }

  // The coefficients tab: clubs, then nations.
  function sampleCoefficients(g) {
    var coeff = function (name) {
      var years = [0, 0, 0, 0, 0].map(function () { return Math.round(g.r() * 30000) / 1000; });
      return { name: name, years: years, points: Math.round(years.reduce(function (a, b) { return a + b; }, 0) * 1000) / 1000 };
    };
    var clubs = [1, 2, 241, 243, 3, 242, 4, 111].map(function (t) {
      var c = coeff(teamName(t));
      return { teamid: t, team: c.name, years: c.years, points: c.points };
    }).sort(function (a, b) { return b.points - a.points; });
    var nations = NATIONS.map(function (n) {
      var c = coeff(n);
      return { nation: n, years: c.years, points: c.points };
    }).sort(function (a, b) { return b.points - a.points; });
    return { clubs: clubs, nations: nations };
  }

  // The attribute cards of the user's players.
  function sampleUserGrowth(g) {
    var rows = [];
    for (var i = 0; i < 8; i++) {
      var p = g.person(1);
      var row = { playerid: p.playerid, name: p.name, overall: g.int(70, 86) };
      GROWTH_KEYS.forEach(function (k) { row[k] = g.int(45, 92); });
      rows.push(row);
    }
    return rows;
  }

  // The season's players: eleven of the user's club, three of the second club, three of the third.
  function sampleSquad(g) {
    var squad = [];
    for (var s = 0; s < 17; s++) {
      var p = g.person(s < 11 ? 1 : s < 14 ? 2 : 3);
      p.position = SAMPLE_POSITIONS[s % SAMPLE_POSITIONS.length];
      p.age = g.int(19, 34);
      p.overall = g.int(72, 88);
      squad.push(p);
    }
    return squad;
  }

  // The player statistics tab: 51 rows, three competitions of the seventeen players.
  function sampleStatRows(g, squad) {
    var rows = [];
    [13, 1001, 99].forEach(function (comp) {
      squad.forEach(function (p) {
        var app = comp === 13 ? g.int(6, 15) : comp === 1001 ? g.int(1, 4) : g.int(1, 3);
        var ratedApp = Math.max(0, app - g.int(0, 1));
        rows.push({
          playerid: p.playerid, name: p.name, teamid: p.teamid, team: p.team, position: p.position, age: p.age,
          overall: p.overall, compobjid: comp, is_user_team: p.teamid === 1, app: app, rated_app: ratedApp,
          mins: app * g.int(60, 90), goals: p.position === 'GK' ? 0 : g.int(0, p.position === 'ST' ? 9 : 3),
          assists: g.int(0, 4), motm: g.int(0, 2), yellow: g.int(0, 3), red: g.int(0, 1),
          clean_sheets: p.position === 'GK' ? g.int(1, 6) : 0, saves: p.position === 'GK' ? g.int(10, 40) : 0,
          goals_conceded: p.position === 'GK' ? g.int(5, 18) : 0,
          avg_rating: ratedApp ? Math.round((6 + g.r() * 2.5) * 100) / 100 : null
        });
      });
    });
    return rows;
  }

  // The standings tab: an unplayed league, the user's league, a continental group, a cup without fixtures.
  function sampleStandings(g) {
    function standing(comp, name, ids, played, total) {
      var rows = leagueRows(g, ids, played).map(function (row) {
        return { pos: row.pos, teamid: row.teamid, team: row.team, is_user: row.teamid === 1, p: row.played, w: row.won,
          d: row.drawn, l: row.lost, gf: row.gf, ga: row.ga, gd: row.gd, pts: row.pts };
      });
      return { compobjid: comp, name: name, played: played ? Math.round(total * 0.4) : 0, total: total, rows: rows };
    }
    return [
      standing(14, 'Championship', idRange(21, 44), 0, 552),
      standing(13, 'Premier League', ENGLAND_IDS, 15, 380),
      standing(1001, 'Cúp C1 châu Âu', [1, 2, 241, 243], 4, 12),
      standing(31, 'Cúp FA', [1, 3, 5, 7], 0, 0)
    ];
  }

  function sampleAward(g, rank) {
    var p = g.person(g.pick([1, 2, 3, 241, 243, 111]));
    return { rank: rank, playerid: p.playerid, name: p.name, position: g.pick(SAMPLE_POSITIONS), overall: g.int(78, 92),
      teamid: p.teamid, team: p.team, is_user_team: p.teamid === 1, nation: g.pick(NATIONS), age: g.int(18, 33),
      app: g.int(10, 22), goals: g.int(0, 16), assists: g.int(0, 10), motm: g.int(0, 5), clean_sheets: g.int(0, 4),
      avg_rating: Math.round((6.5 + g.r() * 2) * 100) / 100, points: Math.round((100 - rank * 2.7 + g.r()) * 10) / 10 };
  }

  // The awards tab: the Ballon d'Or and Golden Boy races, and the Golden Shoe from the scorers.
  function sampleAwards(g, scorersWorld) {
    var ballon = [], kopa = [];
    for (var k = 1; k <= 30; k++) { ballon.push(sampleAward(g, k)); kopa.push(sampleAward(g, k)); }
    kopa.forEach(function (p) { p.age = Math.min(p.age, 21); });
    var shoe = scorersWorld.slice(0, 8).map(function (p, i) {
      var factor = p.league === 'V.League 1' ? 1 : 2;
      return { rank: i + 1, playerid: p.playerid, name: p.name, teamid: p.teamid, team: p.team, league: p.league,
        goals: p.goals, factor: factor, points: p.goals * factor };
    });
    return { ballon: ballon, kopa: kopa, shoe: shoe };
  }

  // The season summary behind the whole-career tabs.
  function sampleCareer(g, scorersWorld) {
    var squad = sampleSquad(g);
    var competitions = [
      { compobjid: 14, name: 'Championship', kind: 'league', region: '' },
      { compobjid: 13, name: 'Premier League', kind: 'league', region: '' },
      { compobjid: 1001, name: 'Cúp C1 châu Âu', kind: 'continental', region: 'europe' },
      { compobjid: 31, name: 'Cúp FA', kind: 'cup', region: '' },
      { compobjid: 99, name: 'Giao hữu', kind: 'friendly', region: '' }
    ];
    var playerStats = sampleStatRows(g, squad);
    var standings = sampleStandings(g);
    var awards = sampleAwards(g, scorersWorld);
    var career = {
      live: false,
      date: '2026-12-09',
      season_start: 2026,
      season_label: '2026/27',
      user_teamid: 1,
      competitions: competitions,
      standings: standings,
      player_stats: playerStats,
      leaders: null,
      ballon_dor: awards.ballon,
      kopa: awards.kopa,
      golden_shoe: awards.shoe,
      formula: 'Điểm = bàn thắng × 4 + kiến tạo × 3 + cầu thủ hay nhất trận × 2 + điểm trung bình × 5, nhân hệ số giải đấu.'
    };
    career.leaders = buildMockLeaders(competitions, playerStats);
    return { career: career, squad: squad };
  }

  // The history tab: the growth of five players, three seasons and the club records.
  function sampleHistory(g, squad, goldenShoe) {
    function snapshot(start, final) {
      var label = start + '/' + String(start + 1).slice(-2);
      return {
        season_start: start, season_label: label, last_date: (final ? start + 1 + '-06-30' : '2026-12-09'), final: final,
        user_team: { name: TEAM_NAMES[0] }, user_position: { pos: g.int(1, 8), name: 'Premier League' },
        champions: [{ name: 'Premier League', team: g.pick(TEAM_NAMES) }, { name: 'Cúp FA', team: g.pick(TEAM_NAMES) }],
        ballon_dor_top3: [1, 2, 3].map(function (n) { var a = sampleAward(g, n); return { name: a.name, team: a.team, points: a.points }; }),
        kopa_top3: [1, 2, 3].map(function (n) { var a = sampleAward(g, n); return { name: a.name, team: a.team, points: a.points }; }),
        golden_shoe_top3: goldenShoe.slice(0, 3).map(function (s) { return { name: s.name, team: s.team, points: s.points }; }),
        user_top_scorer: { name: squad[10].name, goals: g.int(8, 25) },
        user_top_assist: { name: squad[7].name, assists: g.int(5, 15) },
        user_totals: { goals: g.int(40, 80), assists: g.int(30, 60), app: g.int(38, 55) }
      };
    }
    var growth = squad.slice(6, 11).map(function (p) {
      var ovr = g.int(66, 74), pot = ovr + g.int(5, 12);
      var points = [];
      for (var m = 0; m < 7; m++) {
        var month = 7 + m * 2;
        var year = 2024 + Math.floor((month - 1) / 12);
        points.push({ date: year + '-' + String(((month - 1) % 12) + 1).padStart(2, '0') + '-01', overall: ovr + m, potential: pot });
      }
      return { playerid: p.playerid, name: p.name, position: p.position, points: points };
    });
    var seasons = [snapshot(2026, false), snapshot(2025, true), snapshot(2024, true)];
    function records() {
      return squad.slice(0, 10).map(function (p) { return { playerid: p.playerid, name: p.name, value: g.int(10, 200) }; })
        .sort(function (a, b) { return b.value - a.value; });
    }
    var apps = records();
    return { career_key: 'CmMgrC20261209181500012', seasons: seasons, growth: growth, club_records: { apps: apps, goals: records() } };
  }

  function buildAnalysis() {
    var g = sampleSource(27);
    var leagues = sampleLeagues(g);
    var scorers = sampleScorers(g);
    var discipline = sampleDiscipline(g);
    var players = samplePlayers(g);
    var coefficients = sampleCoefficients(g);
    var userGrowth = sampleUserGrowth(g);
    var season = sampleCareer(g, scorers.world);
    var squad = season.squad;
    var history = sampleHistory(g, squad, season.career.golden_shoe);
    return {
      save: { title: 'Hà Nội Xanh - Mùa 3', decompressed_len: 52428800 },
      user_team: { teamid: 1, name: TEAM_NAMES[0] },
      leagues: leagues,
      scorers_world: scorers.world,
      scorers_by_league: scorers.byLeague,
      discipline: discipline,
      top_players: players.top,
      prospects: players.prospects,
      club_coefficients: coefficients.clubs,
      nation_coefficients: coefficients.nations,
      user_growth: userGrowth,
      awards: [{ name: squad[10].name, team: TEAM_NAMES[0], season: '2025/26' }, { name: squad[7].name, team: TEAM_NAMES[0], season: '2024/25' }],
      team_of_week: [{ name: squad[10].name, month: 'Tháng 11', weekswon: 3 }, { name: squad[2].name, month: 'Tháng 10', weekswon: 1 }],
      career: season.career,
      history: history
    };
  }

  // Sums the sample rows per player (friendlies left out) into the five leader boards.
  function buildMockLeaders(competitions, rows) {
    var friendly = {};
    competitions.forEach(function (c) { if (c.kind === 'friendly') friendly[c.compobjid] = true; });
    var byPlayer = {};
    var order = [];
    rows.forEach(function (row) {
      if (friendly[row.compobjid]) return;
      var p = byPlayer[row.playerid];
      if (!p) {
        p = byPlayer[row.playerid] = { playerid: row.playerid, name: row.name, team: row.team, teamid: row.teamid,
          position: row.position, app: 0, rated_app: 0, goals: 0, assists: 0, motm: 0, clean_sheets: 0, rating_sum: 0 };
        order.push(p);
      }
      p.app += row.app || 0;
      p.rated_app += row.rated_app || 0;
      p.goals += row.goals || 0;
      p.assists += row.assists || 0;
      p.motm += row.motm || 0;
      p.clean_sheets += row.clean_sheets || 0;
      if (typeof row.avg_rating === 'number') p.rating_sum += row.avg_rating * (row.rated_app || 0);
    });
    function board(filter, value, tie) {
      return order.filter(filter).map(function (p) {
        return { playerid: p.playerid, name: p.name, team: p.team, teamid: p.teamid, value: value(p), app: p.app, _p: p };
      }).sort(function (a, b) { return b.value - a.value || tie(a._p, b._p); }).slice(0, 50).map(function (e) {
        delete e._p;
        return e;
      });
    }
    var mostApps = order.reduce(function (m, p) { return Math.max(m, p.app); }, 0);
    var minApps = Math.max(5, Math.ceil(0.3 * mostApps));
    return {
      goals: board(function (p) { return p.goals > 0; }, function (p) { return p.goals; }, function (a, b) { return a.app - b.app; }),
      assists: board(function (p) { return p.assists > 0; }, function (p) { return p.assists; }, function (a, b) { return b.goals - a.goals; }),
      avg_rating: board(function (p) { return p.rated_app > 0 && p.app >= minApps; },
        function (p) { return Math.round(p.rating_sum / p.rated_app * 100) / 100; }, function (a, b) { return b.app - a.app; }),
      motm: board(function (p) { return p.motm > 0; }, function (p) { return p.motm; }, function (a, b) { return b.goals - a.goals; }),
      clean_sheets: board(function (p) { return p.position === 'GK' && p.clean_sheets > 0; }, function (p) { return p.clean_sheets; },
        function (a, b) { return a.app - b.app; })
    };
  }

  // Names the search must fold (Đ, ø, ü, ß), players the game generated, a directory with a
  // nameless entry, and growth series of one and of forty points.
  function addSampleExtras(a) {
    var rows = [[401, 'Bodø Nordlys', 3, 2, 1, 0, 6, 2, 7], [402, 'Münster Adler', 3, 1, 1, 1, 4, 4, 4],
      [403, 'Đà Nẵng Sông Hàn', 3, 1, 0, 2, 3, 5, 3], [404, 'Valletta Marina', 3, 0, 2, 1, 2, 4, 2]];
    a.career.competitions.push({ compobjid: 1002, name: 'Cúp Liên lục địa', kind: 'continental', region: 'world' });
    a.career.standings.push({ compobjid: 1002, name: 'Cúp Liên lục địa', played: 6, total: 12, rows: rows.map(function (r, i) {
      return { pos: i + 1, teamid: r[0], team: r[1], is_user: false, p: r[2], w: r[3], d: r[4], l: r[5], gf: r[6], ga: r[7], gd: r[6] - r[7], pts: r[8] };
    }) });
    a.generated = [
      { playerid: 310001, name: 'Ørjan Fjeldberg', position: 25, teamid: 401, team: 'Bodø Nordlys', nation: 'Na Uy', birth_date: '2009-03-14',
        overall: 66, potential: 84, source: 'other', is_new: true, joined: '2026-11-20' },
      { playerid: 310002, name: 'Đặng Minh Khôi', position: 14, teamid: 1, team: TEAM_NAMES[0], nation: 'Việt Nam', birth_date: '2008-08-02',
        overall: 63, potential: 77, source: 'mine', is_new: false, joined: '2026-07-01' },
      { playerid: 310003, name: 'Jürgen Weißmüller', position: 5, teamid: 402, team: 'Münster Adler', nation: 'Đức', birth_date: '1890-01-01',
        overall: 61, potential: 80, is_new: false, joined: '' }
    ];
    a.directory_teams = { '1': TEAM_NAMES[0], '401': 'Bodø Nordlys', '402': 'Münster Adler', '403': 'Đà Nẵng Sông Hàn' };
    a.directory = [
      [310001, 'Ørjan Fjeldberg', 401, 66, 84, '2009-03-14', 25, 'Na Uy'],
      [310004, 'Lukas Brückner', 402, 71, 74, '2001-05-09', 16, 'Đức'],
      [310005, 'Trần Đình Trọng', 403, 70, 71, '1997-04-25', 5, 'Việt Nam'],
      [310006, '#310006', 404, 60, 65, '2003-01-01', 9, ''],
      [310007, 'Emil Søreide', 401, 68, 70, '2000-10-10', 0, 'Na Uy']
    ];
    var one = a.history.growth[0];
    a.history.growth.push({ playerid: one.playerid + 1, name: 'Đoàn Văn Hậu', position: 'LB', points: [{ date: '2026-12-01', overall: 74, potential: 80 }] });
    var forty = [];
    for (var i = 0; i < 40; i++) {
      forty.push({ date: (2022 + Math.floor(i / 12)) + '-' + String(i % 12 + 1).padStart(2, '0') + '-15', overall: 60 + Math.floor(i / 3), potential: 82 + Math.floor(i / 10) });
    }
    a.history.growth.push({ playerid: one.playerid + 2, name: 'Kasper Ødegård', position: 'CAM', points: forty });
    return a;
  }

  var MOCK_ANALYSIS = addSampleExtras(buildAnalysis());

  function placeholderPlayer(id) {
    return { playerid: id, name: 'Cầu thủ', position: 'CM', overall: 75 };
  }

  // A sample club view built around the standings competition that holds the user's team.
  function mockClub(analysis) {
    var career = analysis.career || {};
    var userId = career.user_teamid || (analysis.user_team && analysis.user_team.teamid);
    if (!userId) return null;
    var comp = (career.standings || []).find(function (s) {
      return (s.rows || []).some(function (row) { return row.teamid === userId; });
    });
    var rows = comp ? comp.rows : [];
    var us = rows.find(function (row) { return row.teamid === userId; }) || { pos: 0, pts: 0, p: 0, w: 0, d: 0, l: 0, gf: 0, ga: 0 };
    var opp = rows[0] && rows[0].teamid !== userId ? rows[0] : rows.find(function (row) { return row.teamid !== userId; }) ||
      { teamid: 0, team: 'Đối thủ', pos: 0, pts: 0 };
    function playersOf(teamid) {
      var seen = {};
      return (career.player_stats || []).filter(function (p) {
        if (p.teamid !== teamid || seen[p.playerid]) return false;
        seen[p.playerid] = true;
        return true;
      }).sort(function (a, b) { return b.overall - a.overall; });
    }
    var ours = playersOf(userId), theirs = playersOf(opp.teamid);
    function player(list, i) { return list[i] || placeholderPlayer(900000 + i); }
    var results = ['W', 'D', 'W', 'L', 'W'];
    var form = results.map(function (res, i) {
      return { result: res, date: '2026-11-' + String(8 + i * 5).padStart(2, '0'), home: i % 2 === 0, opp: rows[(i + 3) % Math.max(rows.length, 1)] ? rows[(i + 3) % rows.length].team : 'Đối thủ',
        gf: res === 'W' ? 2 : res === 'D' ? 1 : 0, ga: res === 'L' ? 2 : res === 'D' ? 1 : 0, comp: comp ? comp.name : '' };
    });
    var fitness = ours.slice(0, 16).map(function (p, i) {
      return { playerid: p.playerid, name: p.name, position: p.position, fitness: 100 - (i * 7) % 45, out: i === 3 || i === 9 };
    });
    return {
      teamid: userId,
      name: analysis.user_team ? analysis.user_team.name : '',
      league: { compobjid: comp ? comp.compobjid : 0, name: comp ? comp.name : '', position: us.pos, points: us.pts,
        played: us.p, total_rounds: 38, w: us.w, d: us.d, l: us.l, gf: us.gf, ga: us.ga },
      ratings: { ovr: 82, att: 84, mid: 81, def: 79 },
      form: form,
      next_match: { date: '2026-12-13', time: '19:30', comp: comp ? comp.name : '', home: true, opp: opp.team,
        opp_teamid: opp.teamid, opp_position: opp.pos, opp_points: opp.pts, opp_form: form.slice().reverse(), stadium: 'Sân Mỹ Đình Mới' },
      h2h: [
        { date: '2025-03-02', comp: comp ? comp.name : '', home: analysis.user_team ? analysis.user_team.name : '', away: opp.team, home_teamid: userId, home_goals: 2, away_goals: 1 },
        { date: '2025-10-19', comp: comp ? comp.name : '', home: opp.team, away: analysis.user_team ? analysis.user_team.name : '', home_teamid: opp.teamid, home_goals: 1, away_goals: 1 }
      ],
      compare: { us: { ovr: 82, avg_age: 26.4, gf_pg: 1.9, ga_pg: 0.9, avg_rating: 7.02 },
        them: { ovr: 84, avg_age: 27.1, gf_pg: 2.2, ga_pg: 0.8, avg_rating: 7.15 } },
      opp_style: { formation: '4-3-3', items: [{ label: 'Kiểm soát bóng', value: 72 }, { label: 'Pressing', value: 64 },
        { label: 'Phản công', value: 41 }, { label: 'Bóng bổng', value: 35 }], tip: 'Đối thủ dâng cao: hãy chọn lối phản công nhanh.' },
      opp_key_players: [0, 1, 2].map(function (i) {
        var p = player(theirs, i);
        return { playerid: p.playerid, name: p.name, position: p.position, overall: p.overall, stat: 5 - i, stat_label: 'bàn thắng' };
      }),
      injuries: [0, 1].map(function (i) {
        var p = player(ours, 4 + i);
        return { playerid: p.playerid, name: p.name, position: p.position, overall: p.overall, injury: i ? 'Rách cơ đùi' : 'Bong gân cổ chân',
          start: '2026-12-01', return_date: i ? '2027-01-10' : '2026-12-20', days_total: i ? 40 : 19, days_left: i ? 32 : 11,
          missed: [{ opp: opp.team }] };
      }),
      injuries_source: 'live',
      suspensions: [(function () { var p = player(ours, 6); return { playerid: p.playerid, name: p.name, position: p.position, overall: p.overall, games: 1 }; })()],
      fitness: { source: 'live', players: fitness },
      finance: { transfer_budget: 48500000, start_transfer_budget: 60000000, wage_bill_week: 1850000, wage_budget_week: 2100000,
        club_worth: 612000000,
        prize: [{ label: 'Vô địch', amount: 160000000, current: false }, { label: 'Top 4', amount: 120000000, current: true },
          { label: 'Top 8', amount: 80000000, current: false }, { label: 'Giữa bảng', amount: 45000000, current: false },
          { label: 'Xuống hạng', amount: 20000000, current: false }],
        top_wages: [0, 1, 2, 3].map(function (i) {
          var p = player(ours, i);
          return { playerid: p.playerid, name: p.name, position: p.position, wage_week: 210000 - i * 30000, contract_until: String(2028 + i) };
        }) },
      manager: { name: 'Người chơi', age: 41, since: '2024-07-01', seasons: 3, games: 96, w: 55, d: 20, l: 21 },
      board: { satisfaction: 38, label: 'Ban lãnh đạo đang lo ngại',
        objectives: [{ label: 'Vào top 4', short: 'Top 4', detail: 'Đang đứng thứ ' + us.pos, status: 'fail', icon: 'trophy' },
          { label: 'Vượt qua vòng bảng C1', short: 'C1', detail: 'Còn hai lượt đấu', status: 'pending', icon: 'award' },
          { label: 'Giữ quỹ lương', short: 'Quỹ lương', detail: 'Trong ngân sách', status: 'ok', icon: 'checkCircle' }] },
      trophies: [],
      trophy_shelf: ['Premier League', 'Cúp FA', 'Cúp Liên đoàn', 'Cúp C1 châu Âu']
    };
  }

  function analyzeAnswer(args) {
    var path = args && typeof args.path === 'string' ? args.path : '';
    var real = queryParam('real');
    var load = real
      ? fetch(real, { cache: 'no-store' }).then(function (res) { return res.json(); })
      : Promise.resolve(clone(MOCK_ANALYSIS));
    return load.then(function (a) {
      if (!real && path.indexOf('20261204') >= 0) {
        var name = teamName(243);
        a.save.title = name + ' - Mùa 1';
        a.user_team = { teamid: 243, name: name };
        a.career.user_teamid = 243;
        a.career.player_stats.forEach(function (p) { p.is_user_team = p.teamid === 243; });
        a.career.standings.forEach(function (s) { s.rows.forEach(function (row) { row.is_user = row.teamid === 243; }); });
      }
      if (queryParam('live') === '1' && a.career) a.career.live = true;
      if (!a.club && queryParam('club') !== 'none') a.club = mockClub(a);
      var c = queryParam('career');
      if (c === 'empty') {
        a.career = null;
        a.history = null;
      } else if (c === 'empty-history') {
        a.history = { career_key: (a.history && a.history.career_key) || 'CmMgrC20261209181500012', seasons: [], growth: [],
          club_records: { apps: [], goals: [] } };
      }
      return a;
    });
  }

  /* ==================== view: update ==================== */
  function sampleUpdate() {
    return {
      available: true, current: '0.1.0', version: '0.2.0',
      notes: '- Thêm bảng Quả bóng vàng trực tiếp khi đang chơi\n- Nhập bản Mod nhanh hơn\n- Sửa lỗi đọc save Career mùa thứ hai\n- Cải thiện giao diện cửa sổ nhỏ',
      date: '2026-12-10T08:00:00Z'
    };
  }

  function installUpdate() {
    var total = 18420000;
    var step = 0;
    function next() {
      if (step === 12) return delay(250).then(function () { return null; });
      return delay(120).then(function () {
        step += 1;
        if ((queryParam('update') === 'install-error' || demo() === 'update-install-error') && step === 6) {
          throw 'Không tải được bản cập nhật (mất mạng hoặc máy chủ bận). Hãy thử lại.';
        }
        emit('update-progress', { downloaded: step === 12 ? total : Math.round(total * step / 12), total: total });
        return next();
      });
    }
    return next();
  }

  /* ==================== the command table ==================== */

  // Each command: [delay in ms (below 0: answered at once), answer]; grouped by view.
  function leList() { return getMockLiveEditorData(currentEntry()).candidates; }

  var COMMANDS = {
    // settings
    get_settings: [300, function () { return clone(settings); }],
    set_settings: [320, function (args) {
      if (args && args.settings && typeof args.settings === 'object' && !Array.isArray(args.settings)) {
        Object.keys(args.settings).forEach(function (k) { settings[k] = args.settings[k]; });
        storeSettings();
      }
      return clone(settings);
    }],
    list_live_editors: [140, function () { return leList(); }],
    pick_live_editor_folder: [260, function () {
      if (demo() === 'le-bad' || leParam() === 'pick-error') {
        throw 'Thư mục này không phải Live Editor (cần có Launcher.exe và FCLiveEditor.DLL).';
      }
      var entry = currentEntry();
      settings.le_custom_dir = entry && entry.game === 'FC26'
        ? 'C:\\Users\\<Đã che>\\Desktop\\FC 26 Live Editor 26.1.1'
        : 'C:\\Users\\<Đã che>\\Desktop\\FC 27 Live Editor 27.2.4';
      storeSettings();
      return leList();
    }],
    forget_live_editor_folder: [180, function () {
      settings.le_custom_dir = null;
      storeSettings();
      return leList();
    }],
    // play
    pack_info: [280, function () { return buildPackInfoFromEntry(currentEntry()); }],
    list_packs: [120, function () { return clone(packs()); }],
    select_pack: [260, function (args) {
      var list = packs();
      var entry = list.find(function (e) { return e.root === args.root; }) || list[0] || null;
      list.forEach(function (e) { e.current = e === entry; });
      return buildPackInfoFromEntry(entry);
    }],
    fix_display_mode: [400, function () {
      if (queryParam('display_fix') === 'running') throw 'Game đang mở. Hãy thoát game rồi bấm lại.';
      var info = buildPackInfoFromEntry(currentEntry());
      info.display_mode = 'borderless';
      return info;
    }],
    launch: [0, launch],
    collect_report: [520, function (args) {
      if (demo() === 'error-report') throw new Error('Không đủ quyền ghi vào thư mục tạm trên ổ đĩa.');
      return collectReport(args);
    }],
    reveal: [120, function (args) { return { ok: true, path: args && typeof args.path === 'string' ? args.path : '' }; }],
    web_mods: [200, function () { return queryParam('news') === '0' ? [] : clone(WEB_MODS); }],
    open_url: [-1, function (args) {
      if (args && typeof args.url === 'string' && args.url) {
        try {
          window.open(args.url, '_blank', 'noopener,noreferrer');
        } catch (err) { /* a blocked pop-up is ignored */ }
      }
      return null;
    }],
    exit_app: [-1, function () { return { ok: true }; }],
    // pack dialog
    add_pack_folder: [260, function (args) {
      if (demo() === 'folder-bad') throw 'Thư mục đã chọn không chứa Mod Manager hoặc cấu trúc bản Mod hợp lệ.';
      var path = args && typeof args.path === 'string' && args.path ? args.path : 'D:\\Vantora\\Bản Mod tự giải nén';
      var name = path.split(/[\\/]/).filter(Boolean).pop() || 'Bản Mod mới';
      var list = packs();
      list.forEach(function (e) { e.current = false; });
      var entry = list.find(function (e) { return e.root === path; });
      if (entry) entry.current = true;
      else {
        entry = { root: path, name: name, game: 'FC27', has_live_editor: true, bundled: true, current: true };
        list.unshift(entry);
      }
      return { root: path, pack_info: buildPackInfoFromEntry(entry) };
    }],
    remove_pack: [180, function (args) {
      var list = packs();
      var wasCurrent = list.some(function (e) { return e.root === args.root && e.current; });
      registry = list.filter(function (e) { return e.root !== args.root; });
      if (wasCurrent && registry.length) registry[0].current = true;
      return clone(registry);
    }],
    delete_pack_files: [240, function () { return { ok: true }; }],
    delete_archive: [240, function () { return { ok: true }; }],
    pick_rar: [140, function () { return SAMPLE_RAR; }],
    pick_folder: [140, function () { return 'D:\\Vantora\\Bản Mod tự giải nén'; }],
    inspect_rar: [220, function (args) { return inspect(args && args.path); }],
    import_rar: [0, importRar],
    cancel_import: [80, function () { return null; }],
    // career
    list_saves: [340, function () {
      if (demo() === 'error-saves') throw new Error('Không đọc được thư mục settings của game (mô phỏng lỗi).');
      return demo() === 'empty-saves' ? [] : clone(MOCK_SAVES);
    }],
    analyze_save: [460, function (args) {
      if (demo() === 'error-analyze') throw new Error('File save bị hỏng hoặc phiên bản save chưa được hỗ trợ.');
      return analyzeAnswer(args);
    }],
    // update
    check_update: [550, function () {
      var u = queryParam('update');
      if (u === 'error' || demo() === 'update-error') throw 'Không kiểm tra được bản mới (mất mạng hoặc web đang bảo trì).';
      if (u === '1' || u === 'install-error') return sampleUpdate();
      return { available: false, current: '0.1.0', version: null, notes: null, date: null };
    }],
    install_update: [0, installUpdate],
    get_update_status: [-1, function () { return null; }]
  };

  function invoke(cmd, args) {
    var entry = Object.prototype.hasOwnProperty.call(COMMANDS, cmd) ? COMMANDS[cmd] : null;
    if (!entry) return fail('Lệnh mock chưa hỗ trợ: ' + cmd);
    if (cmd === 'cancel_import') cancelImport = true;
    var run = function () { return entry[1](args || {}); };
    if (entry[0] < 0) {
      try {
        return Promise.resolve(run());
      } catch (err) {
        return Promise.reject(err);
      }
    }
    return delay(entry[0]).then(run);
  }

  window.VNKMock = Object.freeze({
    imgBase: queryParam('img') || '',
    invoke: invoke,
    listen: listen,
    emit: emit
  });
})();
