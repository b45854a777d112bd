"""One figure per line: "name: value unit (peer: value, ratio: r)"."""


def print_figure(name, value, unit, peer=None, digits=1):
    line = f"{name}: {value:.{digits}f} {unit}"
    if peer is not None:
        ratio = f"{value / peer:.3g}" if peer else "n/a"
        line += f" (peer: {peer:.{digits}f} {unit}, ratio: {ratio})"
    print(line, flush=True)
