
(function () {
  "use strict";
  var data = JSON.parse(document.getElementById("report-data").textContent);
  var table = document.getElementById("cases");
  // An explored run's page lists findings, whole, and has no case table to filter.
  if (!table) {
    window.rekenReport = { data: data };
    document.documentElement.setAttribute("data-ready", "1");
    return;
  }
  var rows = Array.prototype.slice.call(table.tBodies[0].rows).filter(function (r) { return r.classList.contains("case"); });
  var names = rows.map(function (r) { return r.querySelector(".name").textContent.toLowerCase(); });
  // The outcomes' boxes; "all" and "not passed" set these and leave the boxes of "only ..." alone.
  var boxes = Array.prototype.slice.call(document.querySelectorAll("#filter input[type=checkbox][value]"));
  var search = document.getElementById("name");
  var shown = document.getElementById("shown");
  var more = document.getElementById("more");
  // Under a speed gate: a box that shows only the cases significantly slower on B.
  var slowerOnly = document.getElementById("slower-only");
  // Where some cases differ in numbers only: a box that shows only them.
  var numericOnly = document.getElementById("numeric-only");
  // Where outputs differ: the table of paths, each path a button that shows only the cases that differ there.
  var pathButtons = Array.prototype.slice.call(document.querySelectorAll("#paths button[data-path]"));
  var anyPath = document.getElementById("any-path");
  var casePaths = rows.map(function (r) {
    var p = r.getAttribute("data-paths");
    return p ? p.split(" ") : [];
  });
  var onPath = null;
  // At most `limit` rows are listed at once, so that a run of many cases stays light.
  var limit = data.listLimit;
  function apply() {
    var on = {};
    boxes.forEach(function (b) { on[b.value] = b.checked; });
    var q = search.value.trim().toLowerCase();
    var n = 0, listed = 0;
    rows.forEach(function (r, i) {
      var match = on[r.getAttribute("data-o")] === true && (q === "" || names[i].indexOf(q) >= 0) &&
        (!slowerOnly || !slowerOnly.checked || r.hasAttribute("data-slower")) &&
        (!numericOnly || !numericOnly.checked || r.hasAttribute("data-numeric")) &&
        (onPath === null || casePaths[i].indexOf(onPath) >= 0);
      if (match) n++;
      var visible = match && listed < limit;
      if (visible) listed++;
      if (r.hidden === visible) r.hidden = !visible;
      var next = r.nextElementSibling;
      if (next && next.classList.contains("det") && next.hidden === visible) next.hidden = !visible;
    });
    shown.textContent = n + " of " + rows.length + " cases shown" + (onPath === null ? "" : ", those that differ at " + onPath) +
      (listed < n ? ", the first " + listed + " listed" : "");
    shown.setAttribute("data-shown", String(n));
    shown.setAttribute("data-listed", String(listed));
    more.hidden = listed >= n;
  }
  function filter() {
    limit = data.listLimit;
    apply();
  }
  // A path's button shows only its cases; again, or "any path", shows them all.
  function choosePath(path) {
    onPath = path === onPath ? null : path;
    pathButtons.forEach(function (b) { b.setAttribute("aria-pressed", String(b.getAttribute("data-path") === onPath)); });
    if (anyPath) anyPath.hidden = onPath === null;
    filter();
  }
  function toggle(button) {
    var row = button.closest("tr");
    var next = row.nextElementSibling;
    if (next && next.classList.contains("det")) {
      next.remove();
      button.setAttribute("aria-expanded", "false");
      button.textContent = "details";
      return;
    }
    var template = document.getElementById(button.getAttribute("data-d"));
    var detail = document.createElement("tr");
    detail.className = "det";
    var cell = document.createElement("td");
    cell.colSpan = row.cells.length;
    cell.appendChild(template.content.cloneNode(true));
    detail.appendChild(cell);
    row.after(detail);
    button.setAttribute("aria-expanded", "true");
    button.textContent = "hide";
  }
  boxes.forEach(function (b) { b.addEventListener("change", filter); });
  search.addEventListener("input", filter);
  if (slowerOnly) slowerOnly.addEventListener("change", filter);
  if (numericOnly) numericOnly.addEventListener("change", filter);
  document.getElementById("all").addEventListener("click", function () { boxes.forEach(function (b) { b.checked = true; }); filter(); });
  document.getElementById("failed").addEventListener("click", function () {
    boxes.forEach(function (b) { b.checked = data.good.indexOf(b.value) < 0; });
    filter();
  });
  more.addEventListener("click", function () { limit += data.listLimit; apply(); });
  pathButtons.forEach(function (b) { b.addEventListener("click", function () { choosePath(b.getAttribute("data-path")); }); });
  if (anyPath) anyPath.addEventListener("click", function () { choosePath(null); });
  table.addEventListener("click", function (e) {
    var button = e.target.closest("button.more");
    if (button) toggle(button);
  });
  window.rekenReport = { apply: apply, toggle: toggle, choosePath: choosePath, data: data };
  apply();
  document.documentElement.setAttribute("data-ready", "1");
})();
