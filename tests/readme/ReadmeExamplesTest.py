#!/usr/bin/env python3
"""The README's shell examples, run as printed against the simulated module, and their output
compared with what the README shows.

Every ```sh block of README.md whose lines start with "$ " is an example: each "$ " line (with its
"> " continuation lines) is a command, and the lines after it, up to the next command, are what it
prints on standard output. A line "..." stands for whatever follows; a line "QUESTION [y/N] ANSWER"
is a question asked on standard error, answered with ANSWER on standard input. A block preceded by
"<!-- example not run: WHY -->" is illustration only (it needs hardware, or someone at the keyboard).

The commands run in one bash, in order, from a folder where build/ is the build tree (as on a fresh
clone built with scripts/test), with the simulated module's link /tmp/vx36 made a path of this run's
own, so that a simulator someone else runs is not asked. Exits non-zero, naming each difference.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

SKIP = re.compile(r'<!--\s*example not run:')
QUESTION = re.compile(r'^(.*\? \[y/N\] )(\S*)$')


def examples(readme):
    """[(line number, command, [expected lines], answer or None)] of the blocks that run."""
    lines = open(readme, encoding='utf-8').read().split('\n')
    found = []
    i = 0
    while i < len(lines):
        if lines[i].strip() != '```sh':
            i += 1
            continue
        before = next((l for l in reversed(lines[:i]) if l.strip()), '')
        j = i + 1
        block = []
        while j < len(lines) and lines[j].strip() != '```':
            block.append((j + 1, lines[j]))
            j += 1
        i = j + 1
        if SKIP.search(before) or not any(l.startswith('$ ') for _, l in block):
            continue
        current = None
        for number, line in block:
            if line.startswith('$ '):
                current = [number, line[2:], [], None]
                found.append(current)
            elif line.startswith('> ') and current is not None and not current[2]:
                current[1] += '\n' + line[2:]
            elif current is not None:
                question = QUESTION.match(line)
                if question:
                    current[3] = question.group(2)
                else:
                    current[2].append(line)
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--readme', required=True)
    parser.add_argument('--bin-dir', required=True, help='the build tree that holds vx36 and vx36-sim')
    args = parser.parse_args()
    for program in ('vx36', 'vx36-sim'):
        if not os.access(os.path.join(args.bin_dir, program), os.X_OK):
            print(f'ReadmeExamples: no {program} in {args.bin_dir}: build it first', file=sys.stderr)
            return 1
    found = examples(args.readme)
    if len(found) < 5:
        print(f'ReadmeExamples: only {len(found)} examples found in {args.readme}', file=sys.stderr)
        return 1

    with tempfile.TemporaryDirectory(prefix='vx36-readme-') as folder:
        os.symlink(os.path.abspath(args.bin_dir), os.path.join(folder, 'build'))
        link = os.path.join(folder, 'vx36-link')
        script = ['set +e']
        for index, (number, command, expected, answer) in enumerate(found):
            command = command.replace('/tmp/vx36', link)
            script.append(f"printf '\\n@@@ {index} @@@\\n'")
            if answer is not None:
                script.append(f"printf '%s\\n' {answer!r} | {{\n{command}\n}} 2>>stderr.log")
            elif command.rstrip().endswith('&'):
                script.append(command)
            else:
                script.append(f"{{\n{command}\n}} 2>>stderr.log")
        script.append("printf '\\n@@@ end @@@\\n'")
        script.append('kill $(jobs -p) 2>/dev/null; wait 2>/dev/null; true')
        env = dict(os.environ, LC_ALL='C.UTF-8', NO_COLOR='1', HOME=folder, XDG_CONFIG_HOME=os.path.join(folder, 'config'))
        ran = subprocess.run(['/bin/bash', '-c', '\n'.join(script)], cwd=folder, env=env, capture_output=True,
                             text=True, timeout=240)
        stderr = open(os.path.join(folder, 'stderr.log'), encoding='utf-8', errors='replace').read() \
            if os.path.exists(os.path.join(folder, 'stderr.log')) else ''

    outputs = {}
    for part in re.split(r'\n@@@ ', '\n' + ran.stdout)[1:]:
        key, _, text = part.partition(' @@@\n')
        outputs[key] = text
    failures = 0
    for index, (number, command, expected, answer) in enumerate(found):
        got = outputs.get(str(index), '').rstrip('\n')
        got_lines = got.split('\n') if got else []
        want = list(expected)
        while want and not want[-1].strip():
            want.pop()
        if want and want[-1] == '...':
            same = got_lines[:len(want) - 1] == want[:-1]
        else:
            same = got_lines == want
        if not same:
            failures += 1
            print(f'README.md:{number}: $ {command}\n--- the README shows\n' + '\n'.join(want) +
                  '\n--- it printed\n' + '\n'.join(got_lines) + '\n')
    if failures:
        print('--- standard error of the run\n' + stderr + ran.stderr)
        print(f'ReadmeExamples: {failures} of {len(found)} examples print otherwise than the README shows')
        return 1
    print(f'ReadmeExamples: {len(found)} examples print what the README shows')
    return 0


if __name__ == '__main__':
    sys.exit(main())
