#!/usr/bin/env python3
"""The CI examples in docs/ci: each YAML file parses, and every RekenBatch
command line in its scripts is one that RekenBatch's own option parser takes.

The scripts are read as their CI system and shell would: GitHub's ${{ }}
expressions and Azure's $(macros) expanded to sample values, once for every
job of a matrix or parallel strategy; lines continued with ^ (cmd), a
backtick (PowerShell) or a backslash (bash) joined; variables set by the
workflow or by the script itself expanded; quotes taken off as the shell and
the Windows argument rules do. The argument lists then go to
ParseOptions_check.exe (batch::ParseOptions) under Wine, in one go.

Planted files prove the check: a step whose name holds "expect: rejected
TEXT" must be refused with a message holding TEXT, one with "expect:
accepted" must pass, and a file starting with "# expect: unparsable" must
not parse.

The manuals' command lines (--manuals, Markdown) are checked the same way:
each indented line "$ ... RekenBatch.exe ARGS" must be taken.

Usage: ci_examples.py --emulator WINE_EXEC PREFIX ARCH --bin BIN_DIR --work DIR
                      [--examples FILE...] [--planted FILE...] [--manuals FILE...]
"""
import argparse
import itertools
import os
import re
import subprocess
import sys

import yaml


class CheckError(Exception):
    pass


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


# Sample values of what the CI systems set themselves.
GITHUB_CONTEXT = {
    "github.workspace": r"D:\a\cases\cases",
    "github.run_id": "7001",
    "github.sha": "0123456789abcdef0123456789abcdef01234567",
    "runner.temp": r"D:\a\_temp",
    "runner.os": "Windows",
}
GITHUB_ENV = {"RUNNER_TEMP": r"D:\a\_temp", "GITHUB_WORKSPACE": r"D:\a\cases\cases", "GITHUB_RUN_ID": "7001"}
AZURE_VARIABLES = {
    "agent.tempdirectory": r"D:\a\_temp",
    "agent.os": "Windows_NT",
    "build.sourcesdirectory": r"D:\a\1\s",
    "build.artifactstagingdirectory": r"D:\a\1\a",
    "build.buildid": "7001",
    "pipeline.workspace": r"D:\a\1",
    "system.defaultworkingdirectory": r"D:\a\1\s",
}


# --- Windows command-line rules -------------------------------------------------

def windows_argv(text):
    """Splits a command line as the C run-time does (CommandLineToArgvW's rules)."""
    args, current, in_arg, quoted, i = [], [], False, False, 0
    while i < len(text):
        c = text[i]
        if c == "\\":
            n = 0
            while i < len(text) and text[i] == "\\":
                n, i = n + 1, i + 1
            if i < len(text) and text[i] == '"':
                current.append("\\" * (n // 2))
                if n % 2:
                    current.append('"')
                    i += 1
            else:
                current.append("\\" * n)
            in_arg = True
            continue
        if c == '"':
            if quoted and i + 1 < len(text) and text[i + 1] == '"':
                current.append('"')
                i += 2
                in_arg = True
                continue
            quoted = not quoted
            in_arg = True
        elif c in " \t" and not quoted:
            if in_arg:
                args.append("".join(current))
            current, in_arg = [], False
        else:
            current.append(c)
            in_arg = True
        i += 1
    if in_arg:
        args.append("".join(current))
    return args


# --- Shells ---------------------------------------------------------------------

def join_continued(script, mark):
    """The script's logical lines, each with its first physical line number."""
    lines, pending, first = [], None, 0
    for number, line in enumerate(script.split("\n"), 1):
        line = line.rstrip("\r")
        if pending is None:
            pending, first = "", number
        # The mark must end the line: after a blank it escapes the blank instead.
        if line.endswith(mark) and not line.endswith(mark * 2):
            pending += line[: -len(mark)]
            continue
        lines.append((first, pending + line))
        pending = None
    if pending:
        lines.append((first, pending))
    return lines


class Cmd:
    """cmd.exe as a CI system runs a script file: %VAR% expansion, ^ escapes,
    operators ending a command, then the program's own argument rules."""

    continuation = "^"

    def __init__(self, env):
        self.env = {k.upper(): v for k, v in env.items()}

    def expand(self, text):
        def one(m):
            name = m.group(1).upper()
            if name not in self.env:
                raise CheckError("%%%s%% is not set" % m.group(1))
            return self.env[name]
        return re.sub(r"%([A-Za-z_][A-Za-z0-9_.]*)%", one, text)

    def command(self, line):
        text = self.expand(line.strip())
        m = re.match(r'(?i)set\s+"?([A-Za-z_][A-Za-z0-9_]*)=(.*?)"?$', text)
        if m:
            self.env[m.group(1).upper()] = m.group(2)
            return None
        out, quoted, i = [], False, 0
        while i < len(text):
            c = text[i]
            if c == '"':
                quoted = not quoted
            elif not quoted and c == "^" and i + 1 < len(text):
                out.append(text[i + 1])
                i += 2
                continue
            elif not quoted and (c in "|&<>" or text.startswith("2>", i)):
                break
            out.append(c)
            i += 1
        args = windows_argv("".join(out))
        if args and args[0].lower() == "call":
            args = args[1:]
        return args


class Bash:
    """bash: quotes, backslashes, $NAME and ${NAME}, NAME=value."""

    continuation = "\\"

    def __init__(self, env):
        self.env = dict(env)

    def variable(self, text, i):
        m = re.compile(r"\$\{([A-Za-z_][A-Za-z0-9_]*)\}|\$([A-Za-z_][A-Za-z0-9_]*)").match(text, i)
        if not m:
            return "$", i + 1
        name = m.group(1) or m.group(2)
        if name not in self.env:
            raise CheckError("$%s is not set" % name)
        return self.env[name], m.end()

    def words(self, text):
        words, current, in_word, i = [], [], False, 0
        while i < len(text):
            c = text[i]
            if c == "'":
                end = text.index("'", i + 1)
                current.append(text[i + 1:end])
                i, in_word = end + 1, True
            elif c == '"':
                i += 1
                while text[i] != '"':
                    if text[i] == "\\" and text[i + 1] in '"\\$`':
                        current.append(text[i + 1])
                        i += 2
                    elif text[i] == "$":
                        value, i = self.variable(text, i)
                        current.append(value)
                    else:
                        current.append(text[i])
                        i += 1
                i, in_word = i + 1, True
            elif c == "\\" and i + 1 < len(text):
                current.append(text[i + 1])
                i, in_word = i + 2, True
            elif c == "$":
                value, i = self.variable(text, i)
                current.append(value)
                in_word = True
            elif c in " \t":
                if in_word:
                    words.append("".join(current))
                current, in_word = [], False
                i += 1
            elif c in "|&;<>" or (c == "2" and text.startswith("2>", i) and not in_word):
                break
            elif c == "#" and not in_word:
                break
            else:
                current.append(c)
                i, in_word = i + 1, True
        if in_word:
            words.append("".join(current))
        return words

    def command(self, line):
        words = self.words(line)
        if words and words[0] == "export":
            words = words[1:]
        assignments = [w for w in words if re.match(r"[A-Za-z_][A-Za-z0-9_]*=", w)]
        if words and len(assignments) == len(words):
            for w in assignments:
                name, value = w.split("=", 1)
                self.env[name] = value
            return None
        return words


class Pwsh:
    """PowerShell: quotes, backtick escapes, $env:NAME and $name, the & call
    operator, $name = value."""

    continuation = "`"
    NAME = re.compile(r"\$\{?(env:)?([A-Za-z_][A-Za-z0-9_]*)\}?")

    def __init__(self, env):
        self.env = {k.upper(): v for k, v in env.items()}
        self.variables = {}

    def variable(self, text, i):
        if text.startswith("$(", i):
            raise CheckError("a $( ) subexpression is not read by this check")
        m = self.NAME.match(text, i)
        if not m:
            return "$", i + 1
        name = m.group(2)
        if m.group(1):
            if name.upper() not in self.env:
                raise CheckError("$env:%s is not set" % name)
            return self.env[name.upper()], m.end()
        if name.lower() not in self.variables:
            raise CheckError("$%s is not set" % name)
        return self.variables[name.lower()], m.end()

    def words(self, text):
        words, current, in_word, i = [], [], False, 0
        escapes = {"n": "\n", "t": "\t", "0": "\0"}
        while i < len(text):
            c = text[i]
            if c == "'":
                i += 1
                while True:
                    if text[i] == "'" and text.startswith("''", i):
                        current.append("'")
                        i += 2
                    elif text[i] == "'":
                        break
                    else:
                        current.append(text[i])
                        i += 1
                i, in_word = i + 1, True
            elif c == '"':
                i += 1
                while text[i] != '"' or text.startswith('""', i):
                    if text.startswith('""', i):
                        current.append('"')
                        i += 2
                    elif text[i] == "`":
                        current.append(escapes.get(text[i + 1], text[i + 1]))
                        i += 2
                    elif text[i] == "$":
                        value, i = self.variable(text, i)
                        current.append(value)
                    else:
                        current.append(text[i])
                        i += 1
                i, in_word = i + 1, True
            elif c == "`" and i + 1 < len(text):
                current.append(text[i + 1])
                i, in_word = i + 2, True
            elif c == "$":
                value, i = self.variable(text, i)
                current.append(value)
                in_word = True
            elif c in " \t":
                if in_word:
                    words.append("".join(current))
                current, in_word = [], False
                i += 1
            elif c in "|;<>" or (c == "&" and in_word is False and words) or text.startswith("2>", i) and not in_word:
                break
            elif c == "#" and not in_word:
                break
            else:
                current.append(c)
                i, in_word = i + 1, True
        if in_word:
            words.append("".join(current))
        return words

    def command(self, line):
        m = re.match(r"\s*\$(env:)?([A-Za-z_][A-Za-z0-9_]*)\s*=\s*(.*)$", line)
        if m:
            words = self.words(m.group(3))
            if len(words) != 1:
                raise CheckError("an assignment of more than one word is not read by this check")
            if m.group(1):
                self.env[m.group(2).upper()] = words[0]
            else:
                self.variables[m.group(2).lower()] = words[0]
            return None
        words = self.words(line)
        if words and words[0] == "&":
            words = words[1:]
        return words


SHELLS = {"cmd": Cmd, "bash": Bash, "pwsh": Pwsh, "powershell": Pwsh}


def is_rekenbatch(program):
    return re.split(r"[\\/]", program)[-1].lower() in ("rekenbatch", "rekenbatch.exe")


def rekenbatch_lines(script, shell, env):
    """(line number, arguments) of each RekenBatch command in the script."""
    reader = SHELLS[shell](env)
    found = []
    for number, line in join_continued(script, reader.continuation):
        if not line.strip() or line.lstrip().startswith("#") or re.match(r"(?i)\s*(rem\b|::)", line):
            continue
        try:
            words = reader.command(line)
        except CheckError as e:
            if "rekenbatch" in line.lower():
                raise CheckError("line %d: %s" % (number, e))
            continue  # a line of another program that uses what this check does not read
        except (IndexError, ValueError):
            raise CheckError("line %d: an unclosed quote" % number)
        if words is None:
            continue  # an assignment
        if words and is_rekenbatch(words[0]):
            found.append((number, words[1:]))
        elif "rekenbatch.exe" in line.lower():
            raise CheckError("line %d: RekenBatch.exe is named, but not as the command" % number)
    return found


# --- CI systems -----------------------------------------------------------------

def github_expand(text, context):
    def one(m):
        expression = m.group(1).strip()
        if expression not in context:
            raise CheckError("${{ %s }} has no sample value here" % expression)
        return context[expression]
    return re.sub(r"\$\{\{(.*?)\}\}", one, str(text))


def github_scripts(doc):
    """(where, step name, shell, script, env) of each run step, for every matrix job."""
    defaults = (doc.get("defaults") or {}).get("run", {}).get("shell")
    top_env = doc.get("env") or {}
    for job_id, job in (doc.get("jobs") or {}).items():
        strategy = job.get("strategy") or {}
        matrix = {k: v for k, v in (strategy.get("matrix") or {}).items() if k not in ("include", "exclude")}
        names = sorted(matrix)
        combinations = list(itertools.product(*(matrix[n] for n in names))) or [()]
        windows = "windows" in str(job.get("runs-on", "")).lower()
        shell_default = (job.get("defaults") or {}).get("run", {}).get("shell") or defaults
        for index, values in enumerate(combinations):
            context = dict(GITHUB_CONTEXT)
            context.update({"matrix." + n: str(v) for n, v in zip(names, values)})
            context["strategy.job-total"] = str(len(combinations))
            context["strategy.job-index"] = str(index)
            env = dict(GITHUB_ENV)
            for layer in (top_env, job.get("env") or {}):
                for k, v in layer.items():
                    env[k] = github_expand(v, context)
                    context["env." + k] = env[k]
            for step in job.get("steps") or []:
                if "run" not in step:
                    continue
                step_env = dict(env)
                step_context = dict(context)
                for k, v in (step.get("env") or {}).items():
                    step_env[k] = github_expand(v, step_context)
                    step_context["env." + k] = step_env[k]
                shell = step.get("shell") or shell_default or ("pwsh" if windows else "bash")
                where = "job %s%s" % (job_id, " (%s)" % ", ".join(
                    "%s=%s" % (n, v) for n, v in zip(names, values)) if names else "")
                name = str(step.get("name", ""))
                yield where, name, shell, lambda s=step, c=step_context: github_expand(s["run"], c), step_env


def azure_variables(block, into):
    if isinstance(block, dict):
        for k, v in block.items():
            into[k.lower()] = str(v)
    elif isinstance(block, list):
        for item in block:
            if isinstance(item, dict) and "name" in item:
                into[item["name"].lower()] = str(item.get("value", ""))


def azure_expand(text, variables, depth=0):
    def one(m):
        name = m.group(1).lower()
        if name not in variables:
            return m.group(0)  # as Azure leaves a macro it does not know
        return azure_expand(variables[name], variables, depth + 1)
    if depth > 10:
        raise CheckError("variables refer to each other in a loop")
    return re.sub(r"\$\(([A-Za-z_][A-Za-z0-9_.]*)\)", one, str(text))


def azure_scripts(doc):
    top = {}
    azure_variables(doc.get("variables"), top)
    stages = doc.get("stages") or [{"jobs": doc.get("jobs") or [{"job": "job", "steps": doc.get("steps") or []}]}]
    for stage in stages:
        stage_vars = dict(top)
        azure_variables(stage.get("variables"), stage_vars)
        for job in stage.get("jobs") or []:
            job_vars = dict(stage_vars)
            azure_variables(job.get("variables"), job_vars)
            strategy = job.get("strategy") or {}
            if "matrix" in strategy:
                slots = [(name, entry) for name, entry in strategy["matrix"].items()]
            else:
                slots = [("%d" % (n + 1), {}) for n in range(int(strategy.get("parallel", 1)))]
            for position, (slot, entry) in enumerate(slots, 1):
                variables = dict(AZURE_VARIABLES)
                variables.update(job_vars)
                azure_variables(entry, variables)
                variables["system.jobpositioninphase"] = str(position)
                variables["system.totaljobsinphase"] = str(len(slots))
                env = {k.upper().replace(".", "_"): azure_expand(v, variables) for k, v in variables.items()}
                for step in job.get("steps") or []:
                    shell = next((s for s in ("script", "pwsh", "powershell", "bash") if s in step), None)
                    if not shell:
                        continue
                    step_env = dict(env)
                    for k, v in (step.get("env") or {}).items():
                        step_env[k] = azure_expand(v, variables)
                    where = "job %s (%s)" % (job.get("job") or job.get("deployment"), slot)
                    yield (where, str(step.get("displayName", "")), "cmd" if shell == "script" else shell,
                           lambda s=step[shell], v=variables: azure_expand(s, v), step_env)


def command_lines(path):
    """Parses the file; returns its RekenBatch command lines as
    (where, step name, arguments), or raises CheckError."""
    try:
        with open(path, encoding="utf-8") as f:
            doc = yaml.safe_load(f)
    except yaml.YAMLError as e:
        raise CheckError("not YAML: %s" % str(e).replace("\n", " "))
    if not isinstance(doc, dict):
        raise CheckError("not a pipeline: the top is not a mapping")
    github = isinstance(doc.get("jobs"), dict)
    if github and True not in doc and "on" not in doc:
        raise CheckError("a GitHub workflow needs 'on'")
    scripts = github_scripts(doc) if github else azure_scripts(doc)
    found = []
    for where, name, shell, script, env in scripts:
        if shell not in SHELLS:
            raise CheckError("%s, step '%s': shell %s is not read by this check" % (where, name, shell))
        try:
            for number, args in rekenbatch_lines(script(), shell, env):
                found.append(("%s, step '%s', script line %d" % (where, name, number), name, args))
        except CheckError as e:
            raise CheckError("%s, step '%s': %s" % (where, name, e))
    return found


def manual_lines(path):
    """The RekenBatch command lines that a manual shows as typed at a prompt:
    its indented lines starting with "$ ", read as bash reads them, with the
    wrapper scripts/wine-exec.sh PREFIX ARCH taken off. As
    (where, step name, arguments)."""
    found = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            m = re.match(r"^ {4}\$ (.*)$", line.rstrip("\n"))
            if not m:
                continue
            words = Bash({}).command(m.group(1)) or []
            if words and words[0].endswith("wine-exec.sh"):
                words = words[3:]
            if words and is_rekenbatch(words[0]):
                found.append(("line %d" % number, "", words[1:]))
    return found


def verdicts(argument_lists, options):
    """RekenBatch's parser's verdict on each argument list: "OK" or "ERROR\tmessage"."""
    os.makedirs(options.work, exist_ok=True)
    lists = os.path.join(options.work, "commands.tsv")
    answers = os.path.join(options.work, "verdicts.tsv")
    if os.path.exists(answers):
        os.remove(answers)
    with open(lists, "w", encoding="utf-8", newline="\n") as f:
        for args in argument_lists:
            if any("\t" in a or "\n" in a for a in args):
                raise CheckError("an argument holds a tab or a line break: %r" % args)
            f.write("\t".join(args) + "\n")
    program = os.path.join(options.bin, "ParseOptions_check.exe")
    run = subprocess.run(options.emulator + [program, windows_path(lists), windows_path(answers)],
                         stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if run.returncode != 0 or not os.path.exists(answers):
        raise CheckError("ParseOptions_check failed (%d): %s" % (run.returncode, run.stdout.decode(errors="replace")))
    with open(answers, encoding="utf-8") as f:
        got = f.read().splitlines()
    if len(got) != len(argument_lists):
        raise CheckError("ParseOptions_check answered %d lines for %d" % (len(got), len(argument_lists)))
    return got


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--emulator", nargs=3, required=True)
    parser.add_argument("--bin", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--examples", nargs="*", default=[])
    parser.add_argument("--planted", nargs="*", default=[])
    parser.add_argument("--manuals", nargs="*", default=[])
    options = parser.parse_args()

    failures = []
    checks = []  # (file, where, arguments, expectation: None for accepted, else the text of the refusal)
    for path in options.manuals:
        found = manual_lines(path)
        if not found:
            failures.append("%s: no RekenBatch command line found" % os.path.basename(path))
        checks.extend((os.path.basename(path), where, args, None) for where, _, args in found)
    for path, planted in [(p, False) for p in options.examples] + [(p, True) for p in options.planted]:
        label = os.path.basename(path)
        with open(path, encoding="utf-8") as f:
            unparsable = planted and f.readline().startswith("# expect: unparsable")
        try:
            found = command_lines(path)
        except CheckError as e:
            if unparsable and str(e).startswith("not YAML"):
                print("ok   %s: refused as expected: %s" % (label, e))
            else:
                failures.append("%s: %s" % (label, e))
            continue
        if unparsable:
            failures.append("%s: parsed, but it was planted as unparsable" % label)
            continue
        if not found:
            failures.append("%s: no RekenBatch command line found" % label)
        for where, name, args in found:
            expectation = None
            if planted:
                m = re.search(r"expect: (accepted|rejected (.+))$", name)
                if not m:
                    failures.append("%s: %s: a planted step must say 'expect: accepted' or 'expect: rejected TEXT'"
                                    % (label, where))
                    continue
                expectation = m.group(2)
            checks.append((label, where, args, expectation))

    bad_lines = 0
    if checks:
        try:
            answers = verdicts([c[2] for c in checks], options)
        except CheckError as e:
            answers = None
            failures.append(str(e))
        for (label, where, args, expectation), answer in zip(checks, answers or []):
            shown = "%s: %s: RekenBatch %s" % (label, where, " ".join(args))
            if expectation is None:
                ok = answer == "OK"
            else:
                ok = answer.startswith("ERROR\t") and expectation in answer
            wanted = "" if ok or expectation is None else " (expected a refusal: %s)" % expectation
            print("%s %s -> %s%s" % ("ok  " if ok else "FAIL", shown, answer.replace("\t", ": "), wanted))
            if not ok:
                bad_lines += 1
    for failure in failures:
        print("FAIL " + failure)
    print("%d command lines checked: %d refused wrongly or taken wrongly; %d other problems"
          % (len(checks), bad_lines, len(failures)))
    return 1 if failures or bad_lines else 0


if __name__ == "__main__":
    sys.exit(main())
