"""Helpers shared by the tests, the benchmarks and the scripts: a private Xvfb server, reading
windows from X, the sample application's reports, and the end-to-end harness that runs the
launcher in a temporary application folder. Put tools/ on PYTHONPATH to import it."""
