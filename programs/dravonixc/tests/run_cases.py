#!/usr/bin/env python3
"""Dravonixc as its callers run it: a process with the example project and, where a case needs one, the simulated
target as a daemon of its own. The exit codes, the output, and what the terminal sees.

    run_cases.py <build dir> <source dir> [unittest arguments, e.g. ExitCodes or Terminal]
"""
import os
import pty
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest

BUILD = SOURCE = None
# The built-in customer id, the password of every protected archive (CEncDecode::BuiltInCustomerId).
CUSTOMER_ID = 'AaJfsiujPtkCEFouu82qqcU6yDWWAarbb8qJ/jYDYMXzX6DkY5vha2Ql'
RUN_TIMEOUT = 60


def program(name):
    return os.path.join(BUILD, 'bin', name)


class Daemon:
    """The simulated target on a socket in a folder of its own; killed by its pid."""

    def __init__(self, folder, image, delay=0):
        self.socket = os.path.join(folder, 'plc1.sock')
        self.control_socket = os.path.join(folder, 'control.sock')
        self.state = os.path.join(folder, 'state')
        os.makedirs(self.state, exist_ok=True)
        args = [program('qesimtarget'), '--image', image, '--socket', self.socket, '--state', self.state,
                '--control', self.control_socket,
                '--name', 'plc1', '--id', 'ArmCortex', '--proc', 'ArmCortex', '--comm', 'Cpu1']
        if delay:
            args += ['--delay', str(delay)]
        self.process = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        ready, _, _ = select.select([self.process.stdout], [], [], 5)
        if not ready or self.process.stdout.readline().strip() != 'ready':
            self.kill()
            raise RuntimeError('the simulated target did not start')

    def comm(self):
        return '/F:SIM:target=plc1#UNIX:' + self.socket

    def control(self, line):
        """One line on the daemon's control socket; its answer must be "ok"."""
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(5)
            s.connect(self.control_socket)
            s.sendall(line.encode() + b'\n')
            answer = b''
            while not answer.endswith(b'\n'):
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        if not answer.startswith(b'ok'):
            raise RuntimeError('control %r: %r' % (line, answer))

    def kill(self):
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGKILL)
        self.process.wait()

    def code_id(self):
        out = subprocess.run([sys.executable, os.path.join(SOURCE, 'programs/dravonixc/tests/simquery.py'),
                              '--socket', self.socket, 'codeid'], capture_output=True, text=True, timeout=10)
        return out.returncode, out.stdout.strip()


def file_line(path, text):
    """The line (from 1) of a file that holds text."""
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if text in line:
                return number
    raise AssertionError('%s not in %s' % (text, path))


# The payload of a bitmap file as the HMI designer writes it: 12 bytes of header, then the pixels.
PLK = bytes(range(12)) + bytes((i * 7 + 3) & 0xFF for i in range(400))


def LONG_TEXT(i):
    """An initial text of 30 to 249 characters."""
    return ('Text %d of the list. ' % i * 20)[:30 + (i * 37) % 220]


class Case(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix='dravonixc-cases-')
        self.project_folder = os.path.join(self.folder, 'conveyor')
        shutil.copytree(os.path.join(SOURCE, 'examples', 'conveyor'), self.project_folder)
        self.project = os.path.join(self.project_folder, 'conveyor.plcprj')
        self.daemons = []

    def tearDown(self):
        for daemon in self.daemons:
            daemon.kill()
        shutil.rmtree(self.folder, ignore_errors=True)

    def daemon(self, delay=0):
        folder = tempfile.mkdtemp(dir=self.folder)
        daemon = Daemon(folder, os.path.join(self.project_folder, 'conveyor.imgx'), delay)
        self.daemons.append(daemon)
        return daemon

    def edit(self, name, old, new):
        """Replaces a text of a file of the project copy."""
        path = os.path.join(self.project_folder, name)
        with open(path, encoding='utf-8') as f:
            text = f.read()
        self.assertIn(old, text, 'the fixture has the text to replace')
        with open(path, 'w', encoding='utf-8') as f:
            f.write(text.replace(old, new, 1))

    def run_dravonixc(self, *args, env=None, name='dravonixc'):
        started = time.monotonic()
        out = subprocess.run([program(name)] + list(args), capture_output=True, text=True,
                             timeout=RUN_TIMEOUT, env=env, cwd=self.folder)
        return out.returncode, out.stdout, out.stderr, time.monotonic() - started

    def read_at(self, daemon, address, length):
        """Bytes of the running target's memory."""
        import simquery
        target = simquery.Target(daemon.socket)
        try:
            return target.read(address, length)
        finally:
            target.close()

    def read(self, daemon, name, fmt):
        """A global of the symbol file, unpacked by a struct format ("text": a zero-ended string)."""
        import simquery
        address, size = simquery.symbol_address(os.path.join(self.project_folder, 'conveyor.sym.xml'), name)
        if fmt == 'text':
            return self.read_at(daemon, address, size).split(b'\0')[0].decode()
        if fmt.startswith('bytes'):
            return self.read_at(daemon, address, int(fmt[5:]))
        values = struct.unpack('<' + fmt, self.read_at(daemon, address, struct.calcsize('<' + fmt)))
        return values[0] if len(values) == 1 else values

    def start_dravonixc(self, *args):
        return subprocess.Popen([program('dravonixc')] + list(args), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, cwd=self.folder)

    def wait_for_line(self, process, text, limit=30):
        """Reads stdout until a line holds text; the lines read so far."""
        lines = []
        end = time.monotonic() + limit
        while time.monotonic() < end:
            ready, _, _ = select.select([process.stdout], [], [], 0.5)
            if not ready:
                continue
            line = process.stdout.readline()
            if not line:
                break
            lines.append(line)
            if text in line:
                return lines
        self.fail('no line with %r; read:\n%s' % (text, ''.join(lines)))


class ExitCodes(Case):
    def test_usage_help_and_unknown_switches(self):
        rows = [
            ('an unknown switch', [self.project, '/RX'], 64, 'unknown switch'),
            ('no project', ['/R', '/PERC'], 64, 'no project'),
            ('help', ['/?'], 0, ''),
            ('help', ['--help'], 0, ''),
        ]
        for why, args, code, text in rows:
            with self.subTest(why):
                exit_code, out, err, _ = self.run_dravonixc(*args)
                self.assertEqual(exit_code, code, out + err)
                self.assertIn('Exit codes:', out + err)
                self.assertIn(text, err)

    def test_a_missing_project_does_not_open(self):
        exit_code, out, err, _ = self.run_dravonixc(os.path.join(self.folder, 'missing.plcprj'), '/R')
        self.assertEqual(exit_code, 1, out + err)
        self.assertIn('exit code 1', out)

    def test_a_build_error_names_number_pou_and_line(self):
        with open(self.project, encoding='utf-8') as f:
            text = f.read()
        broken = text.replace('\t\t\tstate := 1;\n\t\tEND_IF;\n', '\t\t\tstate := 1;\n', 1)
        self.assertNotEqual(broken, text, 'the fixture has the IF to break')
        with open(self.project, 'w', encoding='utf-8') as f:
            f.write(broken)
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c')
        self.assertEqual(exit_code, 2, out + err)
        # "<POU>(<line>): error <kind><number>: <text>"
        self.assertRegex(out, r'(?m)^BELTCONTROL\((\d+)\): error S1284: Missing END_IF$')
        self.assertFalse(os.path.exists(os.path.join(self.project_folder, 'conveyor.cod')))

    def test_no_target_within_the_time_out(self):
        missing = '/F:SIM:target=plc1#UNIX:' + os.path.join(self.folder, 'nobody.sock')
        rows = [
            ('build and download', ['/A', '/DR', missing], 'could not be opened'),
            ('download of the last code file', ['/D', missing], 'could not be opened'),
            ('identity check', ['/WRU', missing], 'could not be opened'),
            ('no communication string at all', ['/A', '/DR'], 'No communication string'),
        ]
        for why, args, text in rows:
            with self.subTest(why):
                exit_code, out, err, seconds = self.run_dravonixc(self.project, *args)
                self.assertEqual(exit_code, 3, out + err)
                self.assertIn(text, out)
                if 'could not' in text:
                    # The endpoint tried and the reason.
                    self.assertIn('nobody.sock', out)
                self.assertLess(seconds, 30)

    def test_an_unreachable_target_only_notes_for_a_build(self):
        missing = os.path.join(self.folder, 'nobody.sock')
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/F:SIM:target=plc1#UNIX:' + missing)
        self.assertEqual(exit_code, 0, out + err)
        self.assertIn('the build goes on without it', out)

    def test_archive_with_password(self):
        # Beside the project, where the archive finds the project's image description when it is opened.
        archive = os.path.join(self.project_folder, 'out.rsm')
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/M:conveyor/out.rsm,pw')
        self.assertEqual(exit_code, 0, out + err)
        listing = subprocess.run(['unzip', '-P', CUSTOMER_ID, '-l', archive], capture_output=True, text=True)
        self.assertEqual(listing.returncode, 0, listing.stderr)
        names = re.findall(r'\s(\S+)\n', listing.stdout)
        self.assertIn('conveyor.plcprj', names)
        self.assertIn('ID', names)
        test = subprocess.run(['unzip', '-P', CUSTOMER_ID, '-t', archive], capture_output=True, text=True)
        self.assertEqual(test.returncode, 0, test.stdout)
        password = subprocess.run(['unzip', '-P', CUSTOMER_ID, '-p', archive, 'ID'], capture_output=True)
        self.assertEqual(password.stdout, b'pw')
        # The project store opens what was written.
        exit_code, out, err, _ = self.run_dravonixc(archive)
        self.assertEqual(exit_code, 0, out + err)

    def test_relative_paths_start_in_the_callers_folder(self):
        # Opening the project changes the process's folder; the caller's relative paths still mean its own.
        exit_code, out, err, _ = self.run_dravonixc('conveyor/conveyor.plcprj', '/A', '/c')
        self.assertEqual(exit_code, 0, out + err)
        self.assertTrue(os.path.isfile(os.path.join(self.project_folder, 'conveyor.cod')))
        exit_code, out, err, _ = self.run_dravonixc('conveyor/conveyor.plcprj', '/M:copy.rsm')
        self.assertEqual(exit_code, 0, out + err)
        self.assertTrue(os.path.isfile(os.path.join(self.folder, 'copy.rsm')))

    def test_commands_it_runs_get_the_callers_environment(self):
        # Dravonixc starts itself once more with its heap settings (glibc reads them from the environment): its heap
        # is marked for huge pages unless the caller's own settings say otherwise, and the post-build command sees
        # the environment the caller gave.
        self.edit('conveyor.plcprj', '<postbuild></postbuild>',
                  '<postbuild>echo "TUNABLES=[${GLIBC_TUNABLES-none}] MARK=[${DRAVONIXC_CALLERS_TUNABLES-none}]"; '
                  'echo "NAME=[$(cat /proc/$PPID/comm)]"; '
                  'echo "HEAP=[$(grep -A40 heap /proc/$PPID/smaps | grep -m1 VmFlags)]"</postbuild>')
        # The same whether the starter "dravonixc" gives the settings or the program proper, started directly,
        # starts itself once more with them; either way the process keeps the name it was started by.
        rows = [('the caller set none', None, True), ('the caller set its own', 'glibc.malloc.perturb=0', True),
                ('the caller turned huge pages off', 'glibc.malloc.hugetlb=0', False)]
        rows = [(why, given, huge, name) for why, given, huge in rows for name in ('dravonixc', 'dravonixc-main')]
        for why, given, huge, name in rows:
            with self.subTest(why, program=name):
                env = dict(os.environ)
                env.pop('GLIBC_TUNABLES', None)
                if given:
                    env['GLIBC_TUNABLES'] = given
                exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c', env=env, name=name)
                self.assertEqual(exit_code, 0, out + err)
                self.assertIn('TUNABLES=[%s] MARK=[none]' % (given or 'none'), out)
                self.assertIn('NAME=[%s]' % name, out)
                heap = re.search(r'HEAP=\[(.*)\]', out)
                self.assertTrue(heap and 'VmFlags' in heap.group(1), out)
                self.assertEqual(' hg' in heap.group(1), huge, heap.group(1))

    def test_the_starter_without_its_program_says_so(self):
        folder = tempfile.mkdtemp(dir=self.folder)
        shutil.copy(program('dravonixc'), folder)
        out = subprocess.run([os.path.join(folder, 'dravonixc'), self.project, '/A', '/c'], capture_output=True,
                             text=True, timeout=RUN_TIMEOUT, cwd=self.folder)
        self.assertEqual(out.returncode, 127)
        self.assertEqual(out.stdout, '')
        self.assertEqual(out.stderr, 'dravonixc: %s cannot be started: No such file or directory\n'
                         % os.path.join(os.path.realpath(folder), 'dravonixc-main'))

    def test_the_tear_down_runs_only_when_traced(self):
        # A run ends its process without freeing what it built once its summary is out, unless it is traced: then
        # the project is closed and the project manager deleted as always, and their trace lines come (to the trace
        # file when one is asked for). Either way the outputs, the output and the exit code are those of a build,
        # the post-build command's script is removed with the folder it was written to, and the process keeps the
        # name it was started by.
        self.edit('conveyor.plcprj', '<postbuild></postbuild>',
                  '<postbuild>echo "NAME=[$(cat /proc/$PPID/comm)]"</postbuild>')
        rows = [('not traced', {}, None),
                ('traced to the standard error', {'DRAVONIX_TRACE': '0x100'}, 'stderr'),
                ('traced to a file', {'DRAVONIX_TRACE': '0x100', 'DRAVONIX_TRACE_FILE': '1'}, 'file')]
        outputs = []
        for why, extra, where in rows:
            with self.subTest(why):
                temp = tempfile.mkdtemp(dir=self.folder)
                env = {k: v for k, v in os.environ.items() if not k.startswith('DRAVONIX_TRACE')}
                env.update(extra, TMPDIR=temp, SOURCE_DATE_EPOCH='1767225600')
                exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c', env=env)
                self.assertEqual(exit_code, 0, out + err)
                self.assertRegex(out, r'Dravonixc: done \(0 error\(s\), 0 warning\(s\), [0-9.]+ s\), exit code 0\n$')
                self.assertIn('NAME=[dravonixc]', out)
                self.assertEqual([f for f in os.listdir(temp) if f.startswith('qe-cmd')], [])
                traces = [os.path.join(temp, f) for f in os.listdir(temp) if f.startswith('dravonix-trace-')]
                traced = err
                if where == 'file':
                    self.assertEqual(len(traces), 1, os.listdir(temp))
                    with open(traces[0], encoding='utf-8', errors='replace') as f:
                        traced = f.read()
                self.assertEqual('Deleting project manager' in traced, where is not None, traced[-2000:])
                self.assertEqual('Release project lock' in traced, where is not None)
                with open(os.path.join(self.project_folder, 'conveyor.cod'), 'rb') as f:
                    outputs.append(f.read())
        self.assertEqual(outputs[0], outputs[1])
        self.assertEqual(outputs[0], outputs[2])

    def test_archive_by_default_beside_the_project(self):
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/M')
        self.assertEqual(exit_code, 0, out + err)
        self.assertTrue(os.path.isfile(os.path.join(self.project_folder, 'conveyor.rsm')))

    def test_archive_not_written(self):
        os.mkdir(os.path.join(self.folder, 'taken.rsm'))
        with open(self.project, 'rb') as f:
            project = f.read()
        rows = [
            ('a folder of that name', '/M:taken.rsm', 'was not written'),
            ('a folder that does not exist', '/M:missing/x.rsm', 'was not written'),
            ('the project file itself', '/M:conveyor/conveyor.plcprj,pw', 'it would replace the project'),
            ('the project file by another path', '/M:conveyor/../conveyor/conveyor.plcprj', 'it would replace'),
        ]
        for why, switch, text in rows:
            with self.subTest(why):
                exit_code, out, err, _ = self.run_dravonixc(self.project, switch)
                self.assertEqual(exit_code, 7, out + err)
                self.assertIn(text, out)
                with open(self.project, 'rb') as f:
                    self.assertEqual(f.read(), project)


class FrontEnd(Case):
    """Small programs as the auxiliary source of the example, built by "/A /c": the valid ones build to ARM code
    without a message, the others are refused with their number at their line."""

    VALID = [
        ('aliases of an elementary and an array type', """TYPE
    T_Millis : DINT;
    T_Table : ARRAY[0..9] OF INT;
END_TYPE
FUNCTION UseAlias : DINT
VAR_INPUT
    k : INT;
END_VAR
VAR
    ms : T_Millis;
    tab : T_Table;
END_VAR
    ms := 0;
    ms := ms + 5;
    tab[k] := 3;
    tab[2] := tab[k] + 1;
    UseAlias := ms;
END_FUNCTION
""", []),
        ('subscripts that are members and elements', """TYPE
    S_Pos : STRUCT
        i : INT;
    END_STRUCT;
END_TYPE
FUNCTION Nested : INT
VAR_INPUT
    k : INT;
END_VAR
VAR
    a : ARRAY[0..9] OF INT;
    b : ARRAY[0..9] OF INT;
    s : S_Pos;
END_VAR
    s.i := 2;
    a[s.i] := 1;
    b[k] := 3;
    a[b[k]] := a[s.i] + 2;
    Nested := a[b[k]];
END_FUNCTION
""", []),
        ('ADR, SIZEOF and the address of a string constant', """VAR_GLOBAL CONSTANT
    kStr : STRING[10] := 'hello';
END_VAR
VAR_GLOBAL
    gX : DINT;
    gArr : ARRAY[0..3] OF INT;
END_VAR
FUNCTION AdrSize : UDINT
VAR
    p : UDINT;
    n : UDINT;
END_VAR
    p := ADR(gX);
    n := SIZEOF(gX);
    n := n + SIZEOF(gArr) + SIZEOF(REAL);
    p := ?kStr;
    AdrSize := p + n;
END_FUNCTION
""", []),
        ('the integer and BOOL conversions', """FUNCTION Conversions : DINT
VAR
    b : BOOL; si : SINT; usi : USINT; bt : BYTE; i : INT; ui : UINT; w : WORD;
    di : DINT; udi : UDINT; dw : DWORD;
END_VAR
    i := 7;
    b := TO_BOOL(i);
    si := TO_SINT(i);
    usi := TO_USINT(i);
    bt := TO_BYTE(i);
    ui := TO_UINT(i);
    w := TO_WORD(i);
    di := TO_DINT(i);
    udi := TO_UDINT(i);
    dw := TO_DWORD(i);
    i := TO_INT(b);
    Conversions := di;
END_FUNCTION
""", []),
        ('a case-sensitive project', """TYPE
    T_Count : INT;
END_TYPE
""", [('caseSensitive="false"', 'caseSensitive="true"')]),
        ('a project without listings still writes its debug-symbol package', """TYPE
    T_Count : INT;
END_TYPE
""", [('listing="true"', 'listing="false"')]),
    ]

    # (why, source, the message's head "<file>: <place>(<line>): error <letter><number>", a text of the message):
    # lines of bodies as the POU's editor shows them, lines of declarations the file's.
    REFUSED = [
        ('a result of an unknown type', """FUNCTION F : NO_SUCH_TYPE
VAR_INPUT
    a : INT;
END_VAR
    F := a;
END_FUNCTION
""", 'extra.st: F/F(1): error C4097', 'NO_SUCH_TYPE'),
        ('INT assigned to BOOL', """FUNCTION IntToBool : BOOL
VAR
    i : INT;
    b : BOOL;
END_VAR
    i := 3;
    b := i;
    IntToBool := b;
END_FUNCTION
""", 'extra.st: INTTOBOOL(2): error S1286', 'Invalid assignment'),
        ('too few actuals', """FUNCTION Two : INT
VAR_INPUT
    a : INT;
    b : INT;
END_VAR
    Two := a + b;
END_FUNCTION
FUNCTION CallTwo : INT
    CallTwo := Two(1);
END_FUNCTION
""", 'extra.st: CALLTWO(1): error S1316', 'Wrong number of function parameters'),
        ('a structure that holds itself', """TYPE
    S_Self : STRUCT
        x : INT;
        me : S_Self;
    END_STRUCT;
END_TYPE
""", 'extra.st: S_SELF/ME(4): error G8195', 'Cyclic definition'),
        ('bit access', """FUNCTION Bits : BOOL
VAR
    x : WORD;
END_VAR
    x := 5;
    Bits := x.0;
END_FUNCTION
""", 'extra.st: BITS(2): error C4359', 'x.0: bit access is not supported'),
        ('a keyword as a name', """FUNCTION Kw : INT
VAR
    step : INT;
END_VAR
    step := 1;
    Kw := step;
END_FUNCTION
""", 'extra.st(3): error C9', 'Reserved keyword'),
        ('an array base other than 0', """FUNCTION Base1 : DINT
VAR
    a : ARRAY[1..10] OF DINT;
END_VAR
    Base1 := 0;
END_FUNCTION
""", 'extra.st(3): error C4358', 'Invalid array base'),
        ('a standard function block', """PROGRAM Timers
VAR
    t : TON;
END_VAR
    t(IN := TRUE, PT := T#1s);
END_PROGRAM
""", 'extra.st: TIMERS/T(3): error C4097', 'TON'),
        ('a typed conversion', """FUNCTION Typed : INT
VAR
    d : DINT;
END_VAR
    Typed := DINT_TO_INT(d);
END_FUNCTION
""", 'extra.st: TYPED(1): error S1305', 'DINT_TO_INT'),
        ('EXPT', """FUNCTION Power : DINT
    Power := EXPT(2, 3);
END_FUNCTION
""", 'extra.st: POWER(1): error S1305', 'EXPT'),
        # Lines of a block's header: the file's.
        ('a derived block', """(* A block of its own *)
FUNCTION_BLOCK Derived
    EXTENDS Ramp
VAR
    c : INT;
END_VAR
    c := 2;
END_FUNCTION_BLOCK
""", 'extra.st: DERIVED(2): error P3', 'DERIVED EXTENDS RAMP'),
        ('an external that names no global', """FUNCTION_BLOCK Ext
VAR
    c : INT;
END_VAR
VAR_EXTERNAL
    nowhere : INT;
END_VAR
    c := 2;
END_FUNCTION_BLOCK
""", 'extra.st: EXT(6): error P4', 'EXT.NOWHERE'),
        ('an array assigned to an array of other bounds', """FUNCTION Bounds : INT
VAR
    a : ARRAY[0..3] OF INT;
    b : ARRAY[0..4] OF INT;
END_VAR
    b := a;
    Bounds := b[0];
END_FUNCTION
""", 'extra.st: BOUNDS(1): error S1286', 'Invalid assignment'),
        ('a constant for a VAR_IN_OUT', """FUNCTION Bump : INT
VAR_IN_OUT
    v : INT;
END_VAR
    v := v + 1;
    Bump := v;
END_FUNCTION
FUNCTION UseBump : INT
    UseBump := Bump(3);
END_FUNCTION
""", 'extra.st: USEBUMP(1): error S1301', 'Invalid parameter passing'),
        ('a variable of another type for a VAR_IN_OUT', """FUNCTION Bump : INT
VAR_IN_OUT
    v : INT;
END_VAR
    v := v + 1;
    Bump := v;
END_FUNCTION
FUNCTION UseBump : INT
VAR
    d : DINT;
END_VAR
    UseBump := Bump(d);
END_FUNCTION
""", 'extra.st: USEBUMP(1): error S1286', 'Invalid assignment'),
        ('a constant expression as an array bound', """VAR_GLOBAL CONSTANT
    N : INT := 4;
END_VAR
FUNCTION Bnd : INT
VAR
    a : ARRAY[0..N-1] OF INT;
END_VAR
    Bnd := 0;
END_FUNCTION
""", 'extra.st(6): error C4104', 'Invalid array dimension'),
        ('TRUNC', """FUNCTION Tr : DINT
VAR
    r : REAL;
END_VAR
    Tr := TRUNC(r);
END_FUNCTION
""", 'extra.st: TR(1): error S1305', 'TRUNC'),
        # Globals of an auxiliary source: the file, then the variable.
        ('a global of an unknown type', """VAR_GLOBAL
    g_ok : INT;
    g_bad : NO_SUCH;
END_VAR
""", 'extra.st: G_BAD(3): error C4097', 'NO_SUCH'),
        ('the address of an unknown name', """VAR_GLOBAL
    pX : UDINT := ?NoSuchA;
END_VAR
""", 'extra.st: PX(2): error C4360', 'NoSuchA'),
        ('the address of an elementary constant', """VAR_GLOBAL CONSTANT
    kTen : INT := 10;
END_VAR
VAR_GLOBAL
    pTen : UDINT := ?kTen;
END_VAR
""", 'extra.st: PTEN(5): error C4355', 'kTen'),
        ('a binary file that is not there', """VAR_GLOBAL
    logo : ARRAY[0..399] OF BYTE := 400(0); { INIT: "logo.plk+12" }
END_VAR
""", 'extra.st: LOGO(2): error C4110', 'the file cannot be read'),
        ('a binary file shorter than the variable', """VAR_GLOBAL
    ok : ARRAY[0..3] OF BYTE := 4(0); { INIT: "short.plk+12" }
    logo : ARRAY[0..399] OF WORD := 400(0); { INIT: "short.plk+12" }
END_VAR
""", 'extra.st: LOGO(3): error C4110', 'the file holds 400 bytes from the offset, the variable 800',
         {'short.plk': PLK}),
        ('an offset past the end of a binary file', """VAR_GLOBAL
    logo : ARRAY[0..3] OF BYTE := 4(0); { INIT: "short.plk+412" }
END_VAR
""", 'extra.st: LOGO(2): error C4110', 'the offset 412 lies past the file', {'short.plk': PLK}),
        ('a binary file for a text', """VAR_GLOBAL
    name : STRING[20]; { INIT: "short.plk+0" }
END_VAR
""", 'extra.st: NAME(2): error C4109', 'numbers and arrays of numbers only', {'short.plk': PLK}),
    ]

    def build_with_aux(self, source, edits=(), files=None):
        self.edit('conveyor.plcprj', '<aux></aux>', '<aux><src name="extra.st" externalFile="true"></src></aux>')
        for old, new in edits:
            self.edit('conveyor.plcprj', old, new)
        for name, data in (files or {}).items():
            with open(os.path.join(self.project_folder, name), 'wb') as f:
                f.write(data)
        with open(os.path.join(self.project_folder, 'extra.st'), 'w', encoding='utf-8') as f:
            f.write(source)
        return self.run_dravonixc(self.project, '/A', '/c')

    def test_valid_programs_build_without_a_message(self):
        for why, source, edits in self.VALID:
            with self.subTest(why):
                self.setUp()
                exit_code, out, err, _ = self.build_with_aux(source, edits)
                self.assertEqual(exit_code, 0, out + err)
                self.assertIn('(0 error(s), 0 warning(s)', out)
                self.assertNotIn('FAILED', out)
                for name in ('conveyor.cod', 'conveyor.tds'):
                    self.assertTrue(os.path.isfile(os.path.join(self.project_folder, name)), name)

    def test_refused_programs_name_number_and_line(self):
        for why, source, head, text, *files in self.REFUSED:
            with self.subTest(why):
                self.setUp()
                exit_code, out, err, _ = self.build_with_aux(source, files=files[0] if files else None)
                self.assertEqual(exit_code, 2, out + err)
                lines = [line for line in out.splitlines() if ': error ' in line]
                self.assertTrue(lines and lines[0].startswith(head), out)
                self.assertIn(text, lines[0])
                # One refusal, not its follow-ons.
                self.assertEqual(len(set(lines)), 1, out)
                self.assertFalse(os.path.exists(os.path.join(self.project_folder, 'conveyor.cod')))

    def test_messages_of_a_source_refused_while_opening_are_listed_once(self):
        exit_code, out, err, _ = self.build_with_aux("""VAR_GLOBAL CONSTANT
    N : INT := 4;
END_VAR
FUNCTION Bnd : INT
VAR
    a : ARRAY[0..N-1] OF INT;
    s : STRING[N];
END_VAR
    Bnd := 0;
END_FUNCTION
""")
        self.assertEqual(exit_code, 2, out + err)
        lines = [line for line in out.splitlines() if ': error ' in line]
        self.assertEqual(len(lines), 2, out)
        self.assertEqual(len(set(lines)), 2, out)
        self.assertIn('Dravonixc: the build failed (2 error(s)', out)

    def test_a_declaration_the_project_file_refuses_is_a_build_error(self):
        self.edit('conveyor.plcprj', 'type="ARRAY[0..7] OF INT"', 'type="ARRAY[1..8] OF INT"')
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c')
        self.assertEqual(exit_code, 2, out + err)
        # At its POU and variable, on the project file's line of the variable's element.
        line = file_line(self.project, '<var name="samples"')
        self.assertRegex(out, r'(?m)^BeltControl/samples\(%d\): error C4358: ARRAY\[1\.\.8\] OF INT => ' % line)

    def test_declarations_of_the_project_file_at_their_lines(self):
        # Elements after a body, several on one line and after an edited line all give the file's line; a body's
        # message still counts the body's lines.
        self.edit('conveyor.plcprj', '<var name="accel" type="Ramp" section="local"></var>',
                  '<var name="accel" type="Ramp" section="local"></var>\n'
                  '<var name="extra" type="INT" section="local"></var><var name="ghost" type="NO_SUCH" '
                  'section="local"></var>')
        self.edit('conveyor.plcprj', '<var name="height" type="INT" section="local"></var>',
                  '<var name="height" type="INT" section="local"></var>\n\n'
                  '<var name="wide" type="ARRAY[2..3] OF INT" section="local"></var>')
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c')
        self.assertEqual(exit_code, 2, out + err)
        self.assertRegex(out, r'(?m)^Lift/wide\(%d\): error C4358: ' % file_line(self.project, '<var name="wide"'))
        # The declaration the reader took is checked later, at the same file line.
        self.edit('conveyor.plcprj', 'type="ARRAY[2..3] OF INT"', 'type="ARRAY[0..3] OF INT"')
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c')
        self.assertEqual(exit_code, 2, out + err)
        self.assertRegex(out, r'(?m)^BELTCONTROL/GHOST\(%d\): error C4097: ' % file_line(self.project, '"ghost"'))


class Online(Case):
    """Runs that connect to the simulated target."""

    def test_download_without_code_file(self):
        daemon = self.daemon()
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/D', daemon.comm())
        self.assertEqual(exit_code, 4, out + err)
        self.assertIn('No code file to download', out)

    def test_the_targets_answer_to_the_download_request(self):
        # The image asks the target first; its answer lets the download go ahead (0, 2, 7, 8) or refuses it.
        self.edit('conveyor.imgx', 'downloadRequest="false"', 'downloadRequest="true"')
        rows = [(0, 0, ''), (2, 0, ''), (8, 0, ''), (1, 4, 'The target refuses the download (1).'),
                (5, 4, 'The target refuses the download (5).')]
        for answer, code, text in rows:
            with self.subTest(answer=answer):
                daemon = self.daemon()
                daemon.control('answer 187 %d' % answer)
                exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/DR', daemon.comm())
                self.assertEqual(exit_code, code, out + err)
                self.assertIn(text, out)
                self.assertEqual(os.path.exists(os.path.join(daemon.state, 'program.state')), code == 0)

    def download_rows(self, rows, check=None):
        # Each row (why, daemon fault or None, exit code, a line of the output, the packages the target stored):
        # "/A /DR" against a fresh daemon; `check(out, code)` looks further at the output.
        for why, fault, code, text, packages in rows:
            with self.subTest(why):
                daemon = self.daemon()
                if fault:
                    daemon.control(fault)
                exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/DR', daemon.comm())
                self.assertEqual(exit_code, code, out + err)
                self.assertIn(text, out)
                if check:
                    check(out, code)
                # The program and its retained data are the run-time's, not packages.
                stored = sorted(n for n in os.listdir(daemon.state) if n not in ('program.state', 'retained.state'))
                self.assertEqual(stored, packages)

    def test_packages_with_the_download(self):
        # The sources and debug symbols go with the code; a package step the target refuses fails the download
        # (without /PERC too).
        self.download_rows([
            ('all go', None, 0, 'Completing debug symbol download... OK', ['source.state', 'symbols.state']),
            ('the target refuses the sources', 'fault nack 772 0', 4, 'Download of file conveyor.tsc failed', []),
        ])

    def test_packages_due_before_disconnection(self):
        # Sources and debug symbols go when the run disconnects, after the code's download has ended; a failed
        # package fails the run as a failed download does.
        self.edit('conveyor.plcprj', 'sourceCode="onPLCApplicationDownload" debugSymbols="onPLCApplicationDownload"',
                  'sourceCode="beforeDisconnection" debugSymbols="beforeDisconnection"')

        def in_order(out, code):
            self.assertLess(out.find('Downloading file conveyor.cod'), out.find('Preparing source code download'))
            self.assertLess(out.find('Preparing source code download'), out.find('Dravonixc: '))
            self.assertIn('exit code %d' % code, out)

        self.download_rows([
            ('both go', None, 0, 'Completing debug symbol download... OK', ['source.state', 'symbols.state']),
            ('the target refuses the sources', 'fault nack 772 0', 4, 'Preparing source code download... FAILED',
             []),
        ], in_order)

    def test_identity_check(self):
        daemon = self.daemon()
        rows = [
            ('another processor', '/uP:CortexM0', 6, 'Processor differs: project CortexM0, target ArmCortex'),
            ('only the target id differs', '/ID:Plant7', 0, 'Target id differs: project Plant7, target ArmCortex'),
            ("everything as the project says: the target's report is printed all the same", None, 0,
             'Target: ArmCortex, processor: ArmCortex'),
        ]
        for why, switch, code, text in rows:
            with self.subTest(why):
                args = [self.project, '/WRU', '/x', daemon.comm()] + ([switch] if switch else [])
                exit_code, out, err, _ = self.run_dravonixc(*args)
                self.assertEqual(exit_code, code, out + err)
                self.assertIn(text, out)

    def test_download_then_download_again_without_build(self):
        daemon = self.daemon()
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/DR', '/PERC', daemon.comm())
        self.assertEqual(exit_code, 0, out + err)
        self.assertLess(out.find('Transferring...'), out.find('Transfer complete.'))
        first = daemon.code_id()
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/DR', '/D', '/NORELOADPLC', daemon.comm())
        self.assertEqual(exit_code, 0, out + err)
        self.assertNotIn('Transferring...', out)  # no /PERC
        self.assertEqual(daemon.code_id(), first)

    def test_a_target_killed_during_the_download(self):
        daemon = self.daemon(delay=50)
        process = self.start_dravonixc(self.project, '/A', '/DR', '/PERC', daemon.comm())
        self.wait_for_line(process, 'Transferring...')
        daemon.kill()
        out, err = process.communicate(timeout=30)
        self.assertEqual(process.returncode, 4, out + err)

    def test_interrupt_during_a_download(self):
        for sent in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sent.name):
                daemon = self.daemon(delay=50)
                process = self.start_dravonixc(self.project, '/A', '/DR', '/PERC', daemon.comm())
                self.wait_for_line(process, 'Transferring...')
                process.send_signal(sent)
                out, err = process.communicate(timeout=30)
                self.assertEqual(process.returncode, 130, out + err)
                self.assertIn('exit code 130', out)
                # The download ran to its end and the connection was closed: the target takes the next one.
                code, target_id = daemon.code_id()
                self.assertEqual(code, 0)
                exit_code, out, err, _ = self.run_dravonixc(self.project, '/D', daemon.comm())
                self.assertEqual(exit_code, 0, out + err)

    def test_a_second_interrupt_ends_at_once(self):
        daemon = self.daemon(delay=200)
        process = self.start_dravonixc(self.project, '/A', '/DR', daemon.comm())
        self.wait_for_line(process, 'Downloading file')
        process.send_signal(signal.SIGINT)
        time.sleep(0.2)
        started = time.monotonic()
        process.send_signal(signal.SIGINT)
        process.communicate(timeout=30)
        self.assertEqual(process.returncode, 130)
        self.assertLess(time.monotonic() - started, 2)


class ConstantTables(Case):
    """Constant arrays, a constant structure and their addresses on the simulated target: the values are in
    the target's memory after the download, read back through the symbol file."""

    TABLES = """TYPE
    S_Pt : STRUCT
        x : INT;
        y : REAL := 1.5;
    END_STRUCT;
END_TYPE
VAR_GLOBAL CONSTANT
    kTab : ARRAY[0..2] OF INT := [11, -22, 33];
    kTxt : ARRAY[0..2] OF STRING[7] := ['one', 'two', 'three'];
    kPt : S_Pt := (x := 7);
END_VAR
VAR_GLOBAL
    gIdx : INT := 2;
    gV : INT;
    gSum : DINT;
    gPtX : INT;
    gTxt : STRING[10];
    gTab : UDINT;
    gPt : UDINT;
END_VAR
FUNCTION SumInts : DINT
VAR_INPUT
    p : @INT;
    count : INT;
END_VAR
VAR
    k : INT;
END_VAR
    SumInts := 0;
    FOR k := 1 TO count DO
        SumInts := SumInts + @p;
        p := p + 2;
    END_FOR;
END_FUNCTION
"""
    BODY = """gV := kTab[gIdx];
gSum := SumInts(ADR(kTab), 3);
gPtX := kPt.x;
gTxt := kTxt[gIdx - 1];
gTab := ADR(kTab);
gPt := ?kPt;
"""

    def test_constant_tables_hold_their_values_on_the_target(self):
        self.edit('conveyor.plcprj', '<aux></aux>', '<aux><src name="extra.st" externalFile="true"></src></aux>')
        self.edit('conveyor.plcprj', '<body><![CDATA[CASE state OF', '<body><![CDATA[' + self.BODY + 'CASE state OF')
        with open(os.path.join(self.project_folder, 'extra.st'), 'w', encoding='utf-8') as f:
            f.write(self.TABLES)
        daemon = self.daemon()
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/DR', daemon.comm())
        self.assertEqual(exit_code, 0, out + err)
        end = time.monotonic() + 5
        while self.read(daemon, 'gV', 'h') != 33 and time.monotonic() < end:
            time.sleep(0.05)
        self.assertEqual(self.read(daemon, 'gV', 'h'), 33)
        self.assertEqual(self.read(daemon, 'gSum', 'i'), 11 - 22 + 33)
        self.assertEqual(self.read(daemon, 'gPtX', 'h'), 7)
        self.assertEqual(self.read(daemon, 'gTxt', 'text'), 'two')
        # The addresses point at the values.
        self.assertEqual(struct.unpack('<3h', self.read_at(daemon, self.read(daemon, 'gTab', 'I'), 6)), (11, -22, 33))
        self.assertEqual(struct.unpack('<hxxf', self.read_at(daemon, self.read(daemon, 'gPt', 'I'), 8)), (7, 1.5))


class OnTarget(Case):
    """Valid programs at the edges of the dialect built to ARM code without a message, downloaded to the simulated
    target and run there: the values each row names, read from the target's memory at the symbol file's addresses.
    """

    # (why, the auxiliary source, lines run first in BeltControl's body, files beside the project,
    #  [(global or path, read format, expected value)])
    ROWS = [
        ('initial values from binary files', """TYPE
    T_Pixels : ARRAY[0..7] OF BYTE;
END_TYPE
FUNCTION_BLOCK Glyph
VAR
    bits : ARRAY[0..5] OF BYTE := 6(0); { INIT: "res\\font.plk+3" }
END_VAR
END_FUNCTION_BLOCK
VAR_GLOBAL
    logo : ARRAY[0..399] OF BYTE := 400(0); { INIT: "logo.plk+12" }
    head : ARRAY[0..3] OF WORD := 4(0); { INIT: "logo.plk+12" }
    alias : T_Pixels; { INIT: "logo.plk+0" }
    count : DINT := 0; { INIT: "logo.plk+16" }
    glyph1, glyph2 : Glyph;
END_VAR
""", '', {'logo.plk': PLK, 'res/font.plk': b'FNT' + bytes(range(100, 106))},
         [('logo', 'bytes400', PLK[12:412]), ('head', '4H', struct.unpack('<4H', PLK[12:20])),
          ('alias', 'bytes8', PLK[:8]), ('count', 'i', struct.unpack('<i', PLK[16:20])[0]),
          ('glyph1.bits', 'bytes6', bytes(range(100, 106))), ('glyph2.bits', 'bytes6', bytes(range(100, 106)))]),
        ('whole arrays assigned and passed to ARRAY inputs', """TYPE
    S_Rec : STRUCT
        tag : INT;
        vals : ARRAY[0..3] OF INT;
    END_STRUCT;
END_TYPE
VAR_GLOBAL
    ga : ARRAY[0..3] OF INT := [1, -2, 3, 4];
    gb : ARRAY[0..3] OF INT;
    gd : ARRAY[0..2, 0..1] OF DINT := [10, 20, 30, 40, 50, 60];
    ge : ARRAY[0..2, 0..1] OF DINT;
    gt : ARRAY[0..1] OF STRING[5] := ['ab', 'cde'];
    gu : ARRAY[0..1] OF STRING[5];
    gr : S_Rec;
    gs1 : DINT;
    gs2 : DINT;
END_VAR
FUNCTION Sum4 : DINT
VAR_INPUT
    v : ARRAY[0..3] OF INT;
END_VAR
    Sum4 := v[0] + v[1] + v[2] + v[3];
END_FUNCTION
FUNCTION Weighted : DINT
VAR_INPUT
    k : INT;
    v : ARRAY[0..3] OF INT;
END_VAR
    Weighted := k * (v[0] + v[3]);
END_FUNCTION
""", """gb := ga;
ge := gd;
gu := gt;
gr.vals := ga;
gs1 := Sum4(gb);
gs2 := Weighted(3, gr.vals);
""", {},
         [('gb', '4h', (1, -2, 3, 4)), ('ge', '6i', (10, 20, 30, 40, 50, 60)), ('gu', 'bytes12', b'ab\0\0\0\0cde\0\0\0'),
          ('gr.vals', '4h', (1, -2, 3, 4)), ('gs1', 'i', 6), ('gs2', 'i', 15)]),
        # In-outs reach the caller's variables: elementary, an array, a structure and a text; passed on from an
        # in-out; the first formal (the accumulator) and later ones. The body runs once (gk changes).
        ('a FUNCTION with VAR_IN_OUT', """TYPE
    S_P : STRUCT
        x : INT;
        y : DINT;
    END_STRUCT;
END_TYPE
VAR_GLOBAL
    gi : INT := 5;
    gj : DINT := 7;
    gt : STRING[20] := 'abc';
    ga : ARRAY[0..3] OF INT := [1, 2, 3, 4];
    gp : S_P;
    gr : DINT;
    gk : INT := 100;
END_VAR
FUNCTION Bump : DINT
VAR_IN_OUT
    v : INT;
END_VAR
    v := v + 1;
    Bump := v;
END_FUNCTION
FUNCTION Swap : BOOL
VAR_INPUT
    pad : INT;
END_VAR
VAR_IN_OUT
    a : INT;
    b : INT;
END_VAR
VAR
    t : INT;
END_VAR
    t := a;
    a := b + pad;
    b := t;
    Swap := TRUE;
END_FUNCTION
FUNCTION Fill : INT
VAR_IN_OUT
    arr : ARRAY[0..3] OF INT;
    p : S_P;
    s : STRING[20];
END_VAR
VAR
    k : INT;
END_VAR
    FOR k := 0 TO 3 DO
        arr[k] := arr[k] * 10;
    END_FOR;
    p.x := 11;
    p.y := p.y + 22;
    s := 'filled';
    Fill := arr[3];
END_FUNCTION
FUNCTION Outer : DINT
VAR_IN_OUT
    w : INT;
END_VAR
    Outer := Bump(w) + 1000;
END_FUNCTION
""", """IF gk = 100 THEN
    gr := Outer(gi);
    Swap(0, gi, gk);
    gj := Fill(ga, gp, gt);
END_IF;
""", {},
         [('gr', 'i', 1006), ('gi', 'h', 100), ('gk', 'h', 6), ('ga', '4h', (10, 20, 30, 40)), ('gp.x', 'h', 11),
          ('gp.y', 'i', 22), ('gt', 'text', 'filled'), ('gj', 'i', 40)]),
        ('a subrange variable as a subscript', """TYPE
    T_Idx : INT (0..1);
END_TYPE
VAR_GLOBAL
    g : T_Idx;
    a : ARRAY[0..1] OF INT := [5, 7];
    r : INT;
END_VAR
""", """g := 1;
a[g] := a[0] + 3;
r := a[g] + g;
""", {}, [('a', '2h', (5, 8)), ('r', 'h', 9)]),
        # Long texts: the initialisation code keeps its literal pool within reach of its loads.
        ('40 initialised strings in one list', 'VAR_GLOBAL\n' + ''.join(
            "    txt%d : STRING[255] := '%s';\n" % (i, LONG_TEXT(i)) for i in range(40)) + 'END_VAR\n', '', {},
         [('txt%d' % i, 'text', LONG_TEXT(i)) for i in (0, 1, 17, 39)]),
    ]

    def run_row(self, daemon, source, body, files):
        shutil.rmtree(self.project_folder)
        shutil.copytree(os.path.join(SOURCE, 'examples', 'conveyor'), self.project_folder)
        self.edit('conveyor.plcprj', '<aux></aux>', '<aux><src name="extra.st" externalFile="true"></src></aux>')
        if body:
            self.edit('conveyor.plcprj', '<body><![CDATA[CASE state OF', '<body><![CDATA[' + body + 'CASE state OF')
        with open(os.path.join(self.project_folder, 'extra.st'), 'w', encoding='utf-8') as f:
            f.write(source)
        for name, data in files.items():
            path = os.path.join(self.project_folder, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, 'wb') as f:
                f.write(data)
        return self.run_dravonixc(self.project, '/A', '/DR', daemon.comm())

    def test_values_on_the_target(self):
        daemon = self.daemon()
        for why, source, body, files, checks in self.ROWS:
            with self.subTest(why):
                exit_code, out, err, _ = self.run_row(daemon, source, body, files)
                self.assertEqual(exit_code, 0, out + err)
                self.assertIn('(0 error(s), 0 warning(s)', out)
                for name, fmt, expected in checks:
                    # The task runs at its period: the values may need a cycle or two.
                    end = time.monotonic() + 5
                    while self.read(daemon, name, fmt) != expected and time.monotonic() < end:
                        time.sleep(0.05)
                    self.assertEqual(self.read(daemon, name, fmt), expected, name)


class Terminal(Case):
    def run_with_stderr_on_a_terminal(self, term, *args):
        master, slave = pty.openpty()
        env = dict(os.environ, TERM=term)
        process = subprocess.Popen([program('dravonixc'), self.project] + list(args or ['/A', '/c']),
                                   stdout=subprocess.PIPE,
                                   stderr=slave, env=env, cwd=self.folder)
        os.close(slave)
        seen = b''
        exited = False
        while True:
            # Once it has exited, what it wrote last may still be on its way through the terminal: wait a
            # little longer for it, then stop at the first silence.
            if not select.select([master], [], [], 0.5 if exited else 0.2)[0]:
                if exited:
                    break
                exited = process.poll() is not None
                continue
            try:
                chunk = os.read(master, 4096)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        out = process.stdout.read()
        process.wait(timeout=RUN_TIMEOUT)
        os.close(master)
        return process.returncode, out, seen

    def test_status_line_on_a_terminal(self):
        code, out, seen = self.run_with_stderr_on_a_terminal('xterm')
        self.assertEqual(code, 0, out)
        # Every drawing is one whole status line (a phase shorter than the redraw period may go unseen: the
        # example builds in about 0.1 s), erased before a line of the run and at the end, the phases in the
        # run's order.
        drawing = rb'\rdravonixc: ([a-z]+) \d+\.\d s\x1b\[K(?:\r\x1b\[K)?'
        self.assertRegex(seen, rb'^(?:' + drawing + rb')+$')
        drawn = re.findall(drawing, seen)
        order = [b'opening', b'building', b'closing']
        self.assertTrue(all(phase in order for phase in drawn), seen)
        self.assertEqual([order.index(phase) for phase in drawn], sorted(order.index(phase) for phase in drawn))
        self.assertTrue(seen.endswith(b'\r\x1b[K'), seen[-80:])
        self.assertNotIn(b'\r', out)
        self.assertNotIn(b'\x1b', out)

    def test_download_progress_on_a_terminal(self):
        daemon = self.daemon(delay=50)
        code, out, seen = self.run_with_stderr_on_a_terminal('xterm', '/A', '/DR', daemon.comm())
        self.assertEqual(code, 0, out)
        self.assertRegex(seen, rb'\rdravonixc: downloading [0-9.]+ s  +\d+ % \d+/\d+ KiB, [0-9.]+ KiB/s\x1b\[K')
        # Once bytes went, the rate (the average since the download began) is not 0.
        for done, rate in re.findall(rb'% (\d+)/\d+ KiB, ([0-9.]+) KiB/s', seen):
            if int(done) > 0:
                self.assertGreater(float(rate), 0, seen[-200:])
        self.assertTrue(seen.endswith(b'\r\x1b[K'), seen[-80:])

    def test_no_escapes_for_a_dumb_terminal(self):
        code, out, seen = self.run_with_stderr_on_a_terminal('dumb')
        self.assertEqual(code, 0, out)
        for stream in (out, seen):
            self.assertNotIn(b'\r', stream)
            self.assertNotIn(b'\x1b', stream)

    def test_no_escapes_when_piped(self):
        code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c', env=dict(os.environ, TERM='xterm'))
        self.assertEqual(code, 0, out + err)
        for stream in (out, err):
            self.assertNotIn('\r', stream)
            self.assertNotIn('\x1b', stream)



# The firmware routines the back end calls for strings, REAL arithmetic and comparisons, so that no missing
# routine (4108) hides what the generator does with the code.
FIRMWARE = ['MOVE_STRING', 'EQ_STRING', 'NE_STRING', 'LT_STRING', 'GT_STRING', 'LE_STRING', 'GE_STRING', 'CONCAT',
            'LEN', '_do_float_gt', '_do_float_lt', '_do_float_ge', '_do_float_le', '_do_float_eq', '_do_float_ne',
            '_fadd', '_fsub', '_fmul', '_do_float_div', '_ret_min_val', '_ret_max_val', '_memcopy']


class BackEnd(Case):
    """Ordinary code through the ARM back end: it builds, or every failure is a listed, counted error."""

    def prepare(self, variables, body, functions='', structs='', il=''):
        """A fresh copy of the example: BeltControl's body replaced, its variables, functions, structures and
        lines at the start of the IL program Lift added, and the image's firmware list completed."""
        shutil.rmtree(self.project_folder)
        shutil.copytree(os.path.join(SOURCE, 'examples', 'conveyor'), self.project_folder)
        with open(self.project, encoding='utf-8') as f:
            text = f.read()
        text = text.replace('<var name="accel" type="Ramp" section="local"></var>',
                            '<var name="accel" type="Ramp" section="local"></var>' + variables, 1)
        text = re.sub(r'(<program name="BeltControl" language="ST">.*?<body><!\[CDATA\[).*?(\]\]></body>)',
                      lambda m: m.group(1) + body + m.group(2), text, count=1, flags=re.S)
        text = text.replace('</functions>', functions + '</functions>', 1)
        text = text.replace('</structs>', structs + '</structs>', 1)
        text = text.replace('\tCAL ramp(target', il + '\tCAL ramp(target', 1)
        with open(self.project, 'w', encoding='utf-8') as f:
            f.write(text)
        image = os.path.join(self.project_folder, 'conveyor.imgx')
        with open(image, encoding='utf-8') as f:
            xml = f.read()
        # Only the routines the image does not list yet: a name given twice refuses the image.
        missing = [name for name in FIRMWARE if not re.search(r'<function name="%s"' % re.escape(name), xml, re.I)]
        rows = ''.join('\t\t<function name="%s" address="0x%08X" />\n' % (name, 0x2000 + 0x40 * i)
                       for i, name in enumerate(missing))
        count = int(re.search(r'numFunctionRec="(\d+)"', xml).group(1))
        xml = xml.replace('\t</functions>', rows + '\t</functions>', 1)
        xml = re.sub(r'numFunctionRec="\d+"', 'numFunctionRec="%d"' % (count + len(missing)), xml)
        with open(image, 'w', encoding='utf-8') as f:
            f.write(xml)

    def build(self):
        """Builds; the error lines, the build's count and Dravonixc's summary agree, and no program error."""
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c')
        self.assertNotIn('Program error', out + err)
        listed = re.findall(r'(?m)^\S.*: error [A-Z]\d+: ', out)
        counts = re.findall(r'(?m)^\d+ warning\(s\), (\d+) error\(s\)$', out)
        summary = re.search(r'Dravonixc: .* \((\d+) error\(s\)', out)
        self.assertTrue(counts and summary, out)
        self.assertEqual(int(counts[-1]), len(listed), out)
        self.assertEqual(int(summary.group(1)), len(listed), out)
        return exit_code, out, listed

    def test_ordinary_code_builds(self):
        structs = ('<struct name="Cplx"><var name="re" type="REAL"></var><var name="im" type="REAL"></var>'
                   '</struct>')
        functions = ('<function name="CAdd" language="ST" returnType="Cplx"><vars>'
                     '<var name="x" type="Cplx" section="input"></var><var name="z" type="Cplx" section="input">'
                     '</var></vars><body><![CDATA[CAdd.re := x.re + z.re;\nCAdd.im := x.im + z.im;]]></body>'
                     '</function>'
                     '<function name="Shown" language="ST" returnType="DINT"><vars>'
                     '<var name="p" type="@BYTE" section="input"></var></vars>'
                     '<body><![CDATA[Shown := 0;\nIF @p = 99 THEN Shown := 1; END_IF;]]></body></function>')
        rows = [
            ('a string literal', '<var name="s" type="STRING" section="local"></var>', "s := 'abc';"),
            ('a string literal in a CASE arm', '<var name="s" type="STRING" section="local"></var>',
             "CASE state OF 1: s := 'one'; ELSE s := ''; END_CASE;"),
            ('string comparisons in AND and OR',
             '<var name="s" type="STRING" section="local"></var><var name="t" type="STRING" section="local"></var>'
             '<var name="b" type="BOOL" section="local"></var>',
             "b := s = '' OR (s = t AND NOT (s < t));"),
            ('REAL comparisons joined by AND',
             '<var name="y" type="REAL" section="local"></var><var name="b" type="BOOL" section="local"></var>',
             'IF y > 1.0 AND y < 2.0 THEN b := TRUE; END_IF;'),
            ('a REAL sum of SEL results',
             '<var name="y" type="REAL" section="local"></var><var name="c" type="BOOL" section="local"></var>',
             'y := (SEL(c, y, 1.0) + SEL(NOT c, 2.0, y)) * 0.5 + MAX(y, 1.0) - MIN(y, 0.0);'),
            ('structures in and out of a function',
             '<var name="ca" type="Cplx" section="local"></var><var name="cc" type="Cplx" section="local"></var>',
             'cc := CAdd(ca, CAdd(cc, ca));'),
            ('the address of a text as an argument', '<var name="n" type="DINT" section="local"></var>',
             "n := Shown(?'caption');"),
            ('instances and structures with initial values',
             '<var name="r2" type="Ramp" section="local" init="(target := 5, stepSize := 2)"></var>'
             '<var name="cz" type="Cplx" section="local" init="(re := 1.5)"></var>',
             'r2(); cz.im := cz.re;'),
        ]
        for why, variables, body in rows:
            with self.subTest(why):
                self.prepare(variables, body, functions, structs)
                exit_code, out, listed = self.build()
                self.assertEqual(exit_code, 0, out)
                self.assertEqual(listed, [], out)

    def test_a_derived_block_is_refused_at_its_block(self):
        # The ARM back end has no object-oriented code: EXTENDS is refused, named with its base.
        self.prepare('<var name="d" type="Derived" section="local"></var>', 'd();')
        self.edit('conveyor.plcprj', '</functionBlocks>',
                  '<functionBlock name="Derived" language="ST" extends="Ramp"><vars>'
                  '<var name="c" type="INT" section="output"></var></vars>'
                  '<body><![CDATA[c := 2;]]></body></functionBlock></functionBlocks>')
        exit_code, out, listed = self.build()
        self.assertEqual(exit_code, 2, out)
        # At the block's header in the project file, where "extends" stands.
        line = file_line(self.project, 'extends="Ramp"')
        self.assertRegex(out, r'(?m)^DERIVED\(%d\): error P3: DERIVED EXTENDS RAMP' % line)

    def test_an_image_that_does_not_load_is_a_counted_error(self):
        with open(os.path.join(self.project_folder, 'conveyor.imgx'), 'w', encoding='utf-8') as f:
            f.write('not an image\n')
        exit_code, out, err, _ = self.run_dravonixc(self.project, '/A', '/c')
        self.assertEqual(exit_code, 2, out + err)
        self.assertNotIn('Program error', out + err)
        self.assertEqual(len(re.findall(r'(?m)^\S.*: error [A-Z]\d+: ', out)), 1, out)
        self.assertIn('the build failed (1 error(s)', out)

    def test_a_fault_inside_the_generator_is_a_counted_error(self):
        # An array of other bounds loaded as a function's first parameter (IL checks no types) is beyond the
        # generator: it says so at the line.
        functions = ('<function name="Sum4" language="ST" returnType="INT"><vars>'
                     '<var name="v" type="ARRAY[0..3] OF INT" section="input"></var></vars>'
                     '<body><![CDATA[Sum4 := v[0] + v[3];]]></body></function>')
        self.prepare('', 'state := 0;', functions, il='\tLD samples2\n\tSum4\n\tST height\n')
        self.edit('conveyor.plcprj', '<var name="height" type="INT" section="local"></var>',
                  '<var name="height" type="INT" section="local"></var>'
                  '<var name="samples2" type="ARRAY[0..2] OF INT" section="local"></var>')
        exit_code, out, listed = self.build()
        self.assertEqual(exit_code, 2, out)
        self.assertEqual(len(listed), 1, out)
        self.assertRegex(out, r'(?m)^LIFT\(\d+\): error G99: .*array parameter V from an accumulator that holds no '
                              r'array of its type')


if __name__ == '__main__':
    BUILD, SOURCE = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    sys.path.insert(0, os.path.join(SOURCE, 'programs/dravonixc/tests'))
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
