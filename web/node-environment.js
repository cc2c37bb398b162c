// Prepended to zavcalc-cli.js: the tool reads LC_ALL, LC_NUMERIC and LANG for its
// decimal separator, and under Node they are the process's own environment (the
// runtime would otherwise give it a fixed one of its own).
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  for (var name in process.env) ENV[name] = process.env[name];
});
