/*
 * VNKIcons: the interface's line icons, built as inline SVG elements.
 * Drawings transcribed from Lucide (lucide-static 1.87.0), ISC License,
 * Copyright (c) Lucide Icons and Contributors; some drawings derive from Feather,
 * MIT License, Copyright (c) 2013-present Cole Bemis. Full notice: icons/LICENSE-lucide.txt.
 */
(function () {
  'use strict';

  var SVG_NS = 'http://www.w3.org/2000/svg';

  // Name -> shapes; a shape is [element, [[attribute, value], ...]] in drawing order.
  var ICONS = {
    play: [
      ["path", [["d","M5 5a2 2 0 0 1 3.008-1.728l11.997 6.998a2 2 0 0 1 .003 3.458l-12 7A2 2 0 0 1 5 19z"]]]
    ],
    sliders: [
      ["path", [["d","M10 5H3"]]],
      ["path", [["d","M12 19H3"]]],
      ["path", [["d","M14 3v4"]]],
      ["path", [["d","M16 17v4"]]],
      ["path", [["d","M21 12h-9"]]],
      ["path", [["d","M21 19h-5"]]],
      ["path", [["d","M21 5h-7"]]],
      ["path", [["d","M8 10v4"]]],
      ["path", [["d","M8 12H3"]]]
    ],
    shield: [
      ["path", [["d","M20 13c0 5-3.5 7.5-7.66 8.95a1 1 0 0 1-.67-.01C7.5 20.5 4 18 4 13V6a1 1 0 0 1 1-1c2 0 4.5-1.2 6.24-2.72a1.17 1.17 0 0 1 1.52 0C14.51 3.81 17 5 19 5a1 1 0 0 1 1 1z"]]],
      ["path", [["d","m9 12 2 2 4-4"]]]
    ],
    barChart: [
      ["path", [["d","M3 3v16a2 2 0 0 0 2 2h16"]]],
      ["path", [["d","M18 17V9"]]],
      ["path", [["d","M13 17V5"]]],
      ["path", [["d","M8 17v-3"]]]
    ],
    lifeBuoy: [
      ["circle", [["cx","12"], ["cy","12"], ["r","10"]]],
      ["path", [["d","m4.93 4.93 4.24 4.24"]]],
      ["path", [["d","m14.83 9.17 4.24-4.24"]]],
      ["path", [["d","m14.83 14.83 4.24 4.24"]]],
      ["path", [["d","m9.17 14.83-4.24 4.24"]]],
      ["circle", [["cx","12"], ["cy","12"], ["r","4"]]]
    ],
    settings: [
      ["path", [["d","M9.671 4.136a2.34 2.34 0 0 1 4.659 0 2.34 2.34 0 0 0 3.319 1.915 2.34 2.34 0 0 1 2.33 4.033 2.34 2.34 0 0 0 0 3.831 2.34 2.34 0 0 1-2.33 4.033 2.34 2.34 0 0 0-3.319 1.915 2.34 2.34 0 0 1-4.659 0 2.34 2.34 0 0 0-3.32-1.915 2.34 2.34 0 0 1-2.33-4.033 2.34 2.34 0 0 0 0-3.831A2.34 2.34 0 0 1 6.35 6.051a2.34 2.34 0 0 0 3.319-1.915"]]],
      ["circle", [["cx","12"], ["cy","12"], ["r","3"]]]
    ],
    externalLink: [
      ["path", [["d","M15 3h6v6"]]],
      ["path", [["d","M10 14 21 3"]]],
      ["path", [["d","M18 13v6a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h6"]]]
    ],
    checkCircle: [
      ["circle", [["cx","12"], ["cy","12"], ["r","10"]]],
      ["path", [["d","m16 9-5.5 5.5L8 12"]]]
    ],
    monitor: [
      ["rect", [["x","2"], ["y","3"], ["width","20"], ["height","14"], ["rx","2"]]],
      ["line", [["x1","8"], ["y1","21"], ["x2","16"], ["y2","21"]]],
      ["line", [["x1","12"], ["y1","17"], ["x2","12"], ["y2","21"]]]
    ],
    alertTriangle: [
      ["path", [["d","m21.73 18-8-14a2 2 0 0 0-3.48 0l-8 14A2 2 0 0 0 4 21h16a2 2 0 0 0 1.73-3"]]],
      ["path", [["d","M12 9v4"]]],
      ["path", [["d","M12 17h.01"]]]
    ],
    xCircle: [
      ["circle", [["cx","12"], ["cy","12"], ["r","10"]]],
      ["path", [["d","m15 9-6 6"]]],
      ["path", [["d","m9 9 6 6"]]]
    ],
    minusCircle: [
      ["circle", [["cx","12"], ["cy","12"], ["r","10"]]],
      ["path", [["d","M8 12h8"]]]
    ],
    refresh: [
      ["path", [["d","M3 12a9 9 0 0 1 9-9 9.75 9.75 0 0 1 6.74 2.74L21 8"]]],
      ["path", [["d","M21 3v5h-5"]]],
      ["path", [["d","M21 12a9 9 0 0 1-9 9 9.75 9.75 0 0 1-6.74-2.74L3 16"]]],
      ["path", [["d","M8 16H3v5"]]]
    ],
    chevronDown: [
      ["path", [["d","m6 9 6 6 6-6"]]]
    ],
    arrowUp: [
      ["path", [["d","m18 15-6-6-6 6"]]]
    ],
    arrowDown: [
      ["path", [["d","m6 9 6 6 6-6"]]]
    ],
    folderOpen: [
      ["path", [["d","m6 14 1.5-2.9A2 2 0 0 1 9.24 10H20a2 2 0 0 1 1.94 2.5l-1.54 6a2 2 0 0 1-1.95 1.5H4a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h3.9a2 2 0 0 1 1.69.9l.81 1.2a2 2 0 0 0 1.67.9H18a2 2 0 0 1 2 2v2"]]]
    ],
    fileArchive: [
      ["path", [["d","M13.659 22H18a2 2 0 0 0 2-2V8a2.4 2.4 0 0 0-.706-1.706l-3.588-3.588A2.4 2.4 0 0 0 14 2H6a2 2 0 0 0-2 2v11.5"]]],
      ["path", [["d","M14 2v5a1 1 0 0 0 1 1h5"]]],
      ["path", [["d","M8 12v-1"]]],
      ["path", [["d","M8 18v-2"]]],
      ["path", [["d","M8 7V6"]]],
      ["circle", [["cx","8"], ["cy","20"], ["r","2"]]]
    ],
    copy: [
      ["rect", [["x","8"], ["y","8"], ["width","14"], ["height","14"], ["rx","2"], ["ry","2"]]],
      ["path", [["d","M4 16c-1.1 0-2-.9-2-2V4c0-1.1.9-2 2-2h10c1.1 0 2 .9 2 2"]]]
    ],
    eye: [
      ["path", [["d","M2.062 12.348a1 1 0 0 1 0-.696 10.75 10.75 0 0 1 19.876 0 1 1 0 0 1 0 .696 10.75 10.75 0 0 1-19.876 0"]]],
      ["circle", [["cx","12"], ["cy","12"], ["r","3"]]]
    ],
    clock: [
      ["circle", [["cx","12"], ["cy","12"], ["r","10"]]],
      ["path", [["d","M12 6v6l4 2"]]]
    ],
    trophy: [
      ["path", [["d","M10 14.66V17a1 1 0 0 1-1 1 2 2 0 0 0-2 2v2"]]],
      ["path", [["d","M14 14.66V17a1 1 0 0 0 1 1 2 2 0 0 1 2 2v2"]]],
      ["path", [["d","M17.916 10H19.5A2.5 2.5 0 0 0 22 7.5V5a1 1 0 0 0-1-1h-3"]]],
      ["path", [["d","M4 22h16"]]],
      ["path", [["d","M6 9a6 6 0 0 0 12 0V3a1 1 0 0 0-1-1H7a1 1 0 0 0-1 1z"]]],
      ["path", [["d","M6.084 10H4.5A2.5 2.5 0 0 1 2 7.5V5a1 1 0 0 1 1-1h3"]]]
    ],
    info: [
      ["circle", [["cx","12"], ["cy","12"], ["r","10"]]],
      ["path", [["d","M12 16v-4"]]],
      ["path", [["d","M12 8h.01"]]]
    ],
    search: [
      ["path", [["d","m21 21-4.34-4.34"]]],
      ["circle", [["cx","11"], ["cy","11"], ["r","8"]]]
    ],
    x: [
      ["path", [["d","M18 6 6 18"]]],
      ["path", [["d","m6 6 12 12"]]]
    ],
    lock: [
      ["rect", [["x","3"], ["y","11"], ["width","18"], ["height","11"], ["rx","2"], ["ry","2"]]],
      ["path", [["d","M7 11V7a5 5 0 0 1 10 0v4"]]]
    ],
    loader: [
      ["path", [["d","M21 12a9 9 0 1 1-6.219-8.56"]]]
    ],
    plus: [
      ["path", [["d","M5 12h14"]]],
      ["path", [["d","M12 5v14"]]]
    ],
    trash: [
      ["path", [["d","M10 11v6"]]],
      ["path", [["d","M14 11v6"]]],
      ["path", [["d","M19 6v14a2 2 0 0 1-2 2H7a2 2 0 0 1-2-2V6"]]],
      ["path", [["d","M3 6h18"]]],
      ["path", [["d","M8 6V4a2 2 0 0 1 2-2h4a2 2 0 0 1 2 2v2"]]]
    ],
    upload: [
      ["path", [["d","M12 3v12"]]],
      ["path", [["d","m17 8-5-5-5 5"]]],
      ["path", [["d","M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"]]]
    ],
    download: [
      ["path", [["d","M12 15V3"]]],
      ["path", [["d","M21 15v4a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2v-4"]]],
      ["path", [["d","m7 10 5 5 5-5"]]]
    ],
    award: [
      ["path", [["d","m15.477 12.89 1.515 8.526a.5.5 0 0 1-.81.47l-3.58-2.687a1 1 0 0 0-1.197 0l-3.586 2.686a.5.5 0 0 1-.81-.469l1.514-8.526"]]],
      ["circle", [["cx","12"], ["cy","8"], ["r","6"]]]
    ],
    history: [
      ["path", [["d","M3 12a9 9 0 1 0 9-9 9.75 9.75 0 0 0-6.74 2.74L3 8"]]],
      ["path", [["d","M3 3v5h5"]]],
      ["path", [["d","M12 7v5l4 2"]]]
    ],
    trendingUp: [
      ["path", [["d","M16 7h6v6"]]],
      ["path", [["d","m22 7-8.5 8.5-5-5L2 17"]]]
    ],
    calendar: [
      ["path", [["d","M8 2v3"]]],
      ["path", [["d","M16 2v3"]]],
      ["rect", [["x","3"], ["y","3"], ["width","18"], ["height","18"], ["rx","2"]]],
      ["path", [["d","M3 9h18"]]]
    ]
  };

  var ROOT_ATTRS = [
    ['viewBox', '0 0 24 24'],
    ['fill', 'none'],
    ['stroke', 'currentColor'],
    ['stroke-width', '1.75'],
    ['stroke-linecap', 'round'],
    ['stroke-linejoin', 'round'],
    ['aria-hidden', 'true']
  ];

  // A new detached icon; an unknown name draws `info`.
  function create(name, className) {
    var svg = document.createElementNS(SVG_NS, 'svg');
    ROOT_ATTRS.forEach(function (a) { svg.setAttribute(a[0], a[1]); });
    svg.setAttribute('class', className ? 'ico ' + className : 'ico');
    var shapes = Object.prototype.hasOwnProperty.call(ICONS, name) ? ICONS[name] : ICONS.info;
    shapes.forEach(function (shape) {
      var node = document.createElementNS(SVG_NS, shape[0]);
      shape[1].forEach(function (a) { node.setAttribute(a[0], a[1]); });
      svg.appendChild(node);
    });
    return svg;
  }

  window.VNKIcons = Object.freeze({ create: create });
})();
