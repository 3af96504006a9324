// The upload page's pixel editor: 72 x 14 pixels on a canvas. Click a pixel to
// flip it, drag to paint with the value the first one took; arrow keys move the
// cursor and Space flips the pixel under it. The drawing goes into the form's
// hidden "pixels" field as the logo's 252 hexadecimal digits.
(function () {
  "use strict";
  var W = 72, H = 14, CELL = 10;
  var host = document.getElementById("pixel-editor");
  var field = document.getElementById("pixels");
  if (!host || !field) return;

  var bits = new Uint8Array(W * H);
  var cursor = { x: 0, y: 0 };
  var painting = null;

  var canvas = document.createElement("canvas");
  canvas.width = W * CELL;
  canvas.height = H * CELL;
  canvas.tabIndex = 0;
  canvas.id = "pixel-canvas";
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", "Logo drawing, 72 by 14 pixels: click or drag to set pixels; arrow keys move, Space flips a pixel");
  host.appendChild(canvas);
  var tools = document.createElement("div");
  tools.className = "tools";
  var clear = document.createElement("button");
  clear.type = "button";
  clear.textContent = "Clear";
  var invert = document.createElement("button");
  invert.type = "button";
  invert.textContent = "Invert";
  tools.appendChild(clear);
  tools.appendChild(invert);
  host.appendChild(tools);
  var ctx = canvas.getContext("2d");

  function load(hex) {
    if (!/^[0-9A-F]{252}$/.test(hex)) return;
    for (var i = 0; i < 252; i++) {
      var v = parseInt(hex[i], 16);
      for (var b = 0; b < 4; b++) bits[i * 4 + b] = (v >> (3 - b)) & 1;
    }
  }

  function store() {
    var any = false, hex = "";
    for (var i = 0; i < 252; i++) {
      var v = 0;
      for (var b = 0; b < 4; b++) v = (v << 1) | bits[i * 4 + b];
      if (v) any = true;
      hex += v.toString(16).toUpperCase();
    }
    // Nothing drawn sends nothing, so the server can say so.
    field.value = any ? hex : "";
  }

  function draw() {
    ctx.fillStyle = "#000";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    for (var y = 0; y < H; y++)
      for (var x = 0; x < W; x++) {
        ctx.fillStyle = bits[y * W + x] ? "#ffb000" : "#1c1400";
        ctx.fillRect(x * CELL + 1, y * CELL + 1, CELL - 1, CELL - 1);
      }
    if (document.activeElement === canvas) {
      ctx.strokeStyle = "#ffe08a";
      ctx.lineWidth = 2;
      ctx.strokeRect(cursor.x * CELL + 1, cursor.y * CELL + 1, CELL - 1, CELL - 1);
    }
  }

  function cellAt(event) {
    var r = canvas.getBoundingClientRect();
    var x = Math.floor((event.clientX - r.left) / r.width * W);
    var y = Math.floor((event.clientY - r.top) / r.height * H);
    if (x < 0 || y < 0 || x >= W || y >= H) return null;
    return { x: x, y: y };
  }

  function set(cell, value) {
    bits[cell.y * W + cell.x] = value;
    store();
    draw();
  }

  canvas.addEventListener("pointerdown", function (event) {
    if (event.button !== 0) return;
    var cell = cellAt(event);
    if (!cell) return;
    event.preventDefault();
    canvas.focus();
    canvas.setPointerCapture(event.pointerId);
    painting = bits[cell.y * W + cell.x] ? 0 : 1;
    cursor = cell;
    set(cell, painting);
  });
  canvas.addEventListener("pointermove", function (event) {
    if (painting === null) return;
    var cell = cellAt(event);
    if (cell) set(cell, painting);
  });
  function stop() { painting = null; }
  canvas.addEventListener("pointerup", stop);
  canvas.addEventListener("pointercancel", stop);

  canvas.addEventListener("keydown", function (event) {
    var moves = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
    if (moves[event.key]) {
      cursor.x = Math.min(W - 1, Math.max(0, cursor.x + moves[event.key][0]));
      cursor.y = Math.min(H - 1, Math.max(0, cursor.y + moves[event.key][1]));
      draw();
    } else if (event.key === " " || event.key === "Enter") {
      set(cursor, bits[cursor.y * W + cursor.x] ? 0 : 1);
    } else {
      return;
    }
    event.preventDefault();
  });
  canvas.addEventListener("focus", draw);
  canvas.addEventListener("blur", draw);
  clear.addEventListener("click", function () { bits.fill(0); store(); draw(); });
  invert.addEventListener("click", function () {
    for (var i = 0; i < bits.length; i++) bits[i] ^= 1;
    store();
    draw();
  });

  load(field.value);
  draw();
})();
