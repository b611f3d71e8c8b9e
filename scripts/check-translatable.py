#!/usr/bin/env python3
"""Lists the window's user-visible string literals that are not marked for translation.

    scripts/check-translatable.py [root]

A literal counts as user-visible when it reads as words: a capital or a space and
at least two letters. It is marked when it sits in tr(), QT_TR_NOOP(),
QT_TRANSLATE_NOOP() or QCoreApplication::translate(). The rest of the literals that
read as words but are not meant for a reader (object names, keys, file names,
what goes to a log or into HTML) are listed in EXCEPTIONS, with why. Exits 1 when
any literal is neither.
"""
import os
import re
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))

# Whole-literal exceptions: the fixed caption, the page files' and settings' names.
EXCEPTIONS = {
    'Form1',
}
# Files whose literals are for a log or a terminal's error output, never the window.
FILE_EXCEPTIONS = {
    'viewer/startup/Diagnostics.cpp',  # the browser engine's messages it hides, matched as written
    'viewer/startup/ProcessProtection.cpp',  # the crash report on the error output
    'viewer/startup/StartTimes.cpp',  # the start-up benchmark's lines
    'viewer/panes/RendererMemory.cpp',  # a warning on the error output
}
# Lines of other files that hold no text for a reader, with why.
LINE_EXCEPTIONS = {
    ('viewer/Unit1.cpp', 'Name = '), ('viewer/Unit1.cpp', 'Algorithm = '), ('viewer/Unit1.cpp', 'MaxKeySize = '),
    ('viewer/Unit1.cpp', 'BlockSize = '),  # the component's stored properties
    ('viewer/chrome/FormFrame.cpp', 'Sans Serif'),  # font names
    ('viewer/startup/SecretsDialog.cpp', 'color: #'),  # a style sheet
    ('viewer/editing/PageEditor.cpp', 'window.scrollTo'),  # a page script
    ('viewer/chrome/ViewMemory.cpp', '"Columns"'),  # a key of the view memory's file
    ('viewer/chrome/UserGuide.cpp', 'return QStringLiteral("'),  # the guide's headings, in its own language
    ('viewer/chrome/MainMenu.cpp', ': LGPL'), ('viewer/chrome/MainMenu.cpp', 'public domain'),
    ('viewer/chrome/MainMenu.cpp', 'PostgreSQL licence'), ('viewer/chrome/MainMenu.cpp', 'BSD 3-clause'),
    ('viewer/chrome/MainMenu.cpp', 'LGPL 2'),  # licences, as their authors name them
    ('viewer/panes/BrowserPane.cpp', ' --'),  # the engine's switches
    ('viewer/panes/BrowserPane.cpp', 'addEventListener'),  # a page script
    ('viewer/panes/BrowserPane.cpp', 'fprintf'), ('viewer/panes/BrowserPane.cpp', '"a confirmation"'),
    ('viewer/panes/BrowserPane.cpp', '"a prompt"'), ('viewer/panes/BrowserPane.cpp', '"an alert"'),
    ('viewer/panes/BrowserPane.cpp', '"a file selection"'),  # the error output's warnings
}
# Literals in these calls are names, keys or HTML, not text.
NOT_TEXT = re.compile(
    r'(?:setObjectName|named|findChild|findChildren|qWarning|qDebug|qInfo|qCritical|fprintf|fputs|QLatin1String|'
    r'QLatin1Char|setProperty|property|startsWith|endsWith|contains|indexOf|QUrl|QRegularExpression|'
    r'runJavaScript|setName)\s*\(\s*(?:QStringLiteral\()?$')
# A marking call, and the literals (a context, a text, each maybe split) right after it.
MARKING_CALL = re.compile(r'\b(?:tr|translate|QT_TR_NOOP|QT_TRANSLATE_NOOP)\s*\(')
NEXT_LITERAL = re.compile(r'[\s,]*("(?:[^"\\\n]|\\.)*")')
# printf's formats: a line for the error output, not the window (which uses %1).
PRINTF = re.compile(r'%(?:\.\d+)?(?:s|d|llu|zu|f)\b')
HTML = re.compile(r'^\s*[\\n]*<|style=|[;:]\w+:\d|^<')

STRING = re.compile(r'"((?:[^"\\\n]|\\.)*)"')


def reads_as_words(text):
    letters = sum(c.isalpha() for c in text)
    if letters < 2 or text in EXCEPTIONS or PRINTF.search(text):
        return False
    if not re.search(r'\s', text) and re.search(r'[/^$\[\]()=]', text):
        return False  # keys, paths, patterns: "Panes/Zoom"
    if re.fullmatch(r'[\w.\-/:%*]*', text) and not re.search(r'[A-Z][a-z]', text):
        return False  # identifiers, file names, formats: "ques.htm", "%1/%2", "t_Tasks"
    if re.fullmatch(r'[A-Za-z]+[A-Z0-9_][A-Za-z0-9_]*', text) and ' ' not in text:
        return False  # CamelCase names: "DBGrid1", "PageEncoding"
    return bool(re.search(r'[A-Z][a-z]|\s', text)) and bool(re.search(r'[a-z]{2}', text))


def marked_spans(text):
    """Where the literals handed to a marking call are: its context and its text, each maybe split."""
    spans = []
    for call in MARKING_CALL.finditer(text):
        at = call.end()
        while True:
            m = NEXT_LITERAL.match(text, at)
            if not m:
                break
            spans.append((m.start(1), m.end(1)))
            at = m.end()
    return spans


def unmarked(path):
    problems = []
    relative = os.path.relpath(path, ROOT)
    if relative in FILE_EXCEPTIONS:
        return problems
    raw = open(path, encoding='utf-8').read()
    # Comments hold no window text; blanked so that positions and lines stay.
    text = re.sub(r'//[^\n]*', lambda m: ' ' * len(m.group(0)), raw)
    text = re.sub(r'/\*.*?\*/', lambda m: re.sub(r'[^\n]', ' ', m.group(0)), text, flags=re.S)
    spans = marked_spans(text)
    raw_lines = raw.split('\n')
    for m in STRING.finditer(text):
        if any(start <= m.start() < end for start, end in spans):
            continue
        number = text.count('\n', 0, m.start()) + 1
        line = raw_lines[number - 1]
        before = text[text.rfind('\n', 0, m.start()) + 1:m.start()]
        literal = m.group(1)
        if any(relative == f and key in line for f, key in LINE_EXCEPTIONS) or '#include' in line:
            continue
        if not reads_as_words(literal) or NOT_TEXT.search(before) or HTML.search(literal):
            continue
        problems.append(f'{relative}:{number}: "{literal}"')
    return problems


def main():
    problems = []
    for folder, _, files in os.walk(os.path.join(ROOT, 'viewer')):
        for name in sorted(files):
            if name.endswith(('.cpp', '.h')):
                problems += unmarked(os.path.join(folder, name))
    for p in problems:
        print(p)
    if problems:
        print(f'check-translatable: {len(problems)} literal(s) not marked for translation', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main())
