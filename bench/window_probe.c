// Measures a window program from the outside, for bench/window_bench.sh: it
// starts pixor in the X server named by DISPLAY, watches its window through
// XDamage, drives it through XTest and reads its costs from /proc. Each mode
// prints its figures as key=value lines.
//
//   window_probe window PIXOR SECONDS PRESSES STARTS
//       STARTS start-ups (exec to window, first frame, start-up line, main
//       menu), then in the last one: idle in the main menu, key to frame,
//       mouse moving, peak memory.
//   window_probe moving PROGRAM SECONDS STARTS
//       STARTS start-ups to the first frame and the main menu (or the floor
//       program's first frame), then the mouse moving in the last one.
//   window_probe idle PID SECONDS      CPU and wake-ups of a running process
//   window_probe maxrss CMD [ARG...]   runs CMD to its end: peak memory, time
//
// CPU is the sum over the process's threads of the run time in
// /proc/PID/task/TID/schedstat (nanoseconds, unlike the 10 ms ticks of
// /proc/PID/stat). Wake-ups are the sum over the threads of
// voluntary_ctxt_switches + nonvoluntary_ctxt_switches from their status
// files: each time a thread stops running, which for an idle program is each
// time it wakes up. With BENCH_XVFB_PID set, the X server's CPU in the same
// spans is printed too. A frame is a burst of XDamage rectangles on the window
// with no gap of FRAME_GAP_MS between them (a present can paint in several
// requests; frames are at least a display refresh apart).
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum {
  SCREEN_W = 640,
  SCREEN_H = 480,
  SPLASH_X = 100,  // where the start-up line stands on the 640 x 480 screen
  SPLASH_Y = 150,
  SPLASH_W = 360,
  TITLE_W = 264,  // the main menu's title, at (0, 0)
  TEXT_H = 8,
  MAX_WATCHED = 64,
  MAX_PRESSES = 10000,
  MOVE_PX = 40,          // one relative move, in window pixels
  MOVES_PER_SWEEP = 60,  // then the direction turns, so the pointer stays on the screen
};
static const double FRAME_GAP_MS = 3.0;
static const double MOVE_INTERVAL_MS = 4.0;  // 250 moves a second
static const double QUIET_MS = 80.0;         // no damage this long: the program has settled
static const double STEP_LIMIT_MS = 15000.0;

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void sleep_ms(double ms) {
  if (ms <= 0) return;
  struct timespec t = {(time_t)(ms / 1e3), (long)((ms - (double)(time_t)(ms / 1e3) * 1e3) * 1e6)};
  nanosleep(&t, NULL);
}

static void die(const char* what) {
  fprintf(stderr, "window_probe: %s\n", what);
  exit(1);
}

// ---- /proc ----

typedef struct {
  double cpu_ms;
  long switches;
  int threads;
} Usage;

static long status_field(const char* path, const char* name) {
  FILE* f = fopen(path, "r");
  if (f == NULL) return -1;
  char line[256];
  long value = -1;
  const size_t n = strlen(name);
  while (fgets(line, sizeof line, f) != NULL) {
    if (strncmp(line, name, n) == 0 && line[n] == ':') {
      value = strtol(line + n + 1, NULL, 10);
      break;
    }
  }
  fclose(f);
  return value;
}

static int read_usage(pid_t pid, Usage* u) {
  char path[128];
  snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
  DIR* dir = opendir(path);
  if (dir == NULL) return 0;
  u->cpu_ms = 0;
  u->switches = 0;
  u->threads = 0;
  struct dirent* e;
  while ((e = readdir(dir)) != NULL) {
    if (e->d_name[0] == '.') continue;
    char file[512];
    snprintf(file, sizeof file, "%s/%s/schedstat", path, e->d_name);
    FILE* f = fopen(file, "r");
    if (f == NULL) continue;
    unsigned long long run_ns = 0;
    if (fscanf(f, "%llu", &run_ns) == 1) u->cpu_ms += (double)run_ns / 1e6;
    fclose(f);
    snprintf(file, sizeof file, "%s/%s/status", path, e->d_name);
    const long v = status_field(file, "voluntary_ctxt_switches");
    const long nv = status_field(file, "nonvoluntary_ctxt_switches");
    if (v > 0) u->switches += v;
    if (nv > 0) u->switches += nv;
    ++u->threads;
  }
  closedir(dir);
  return u->threads > 0;
}

static long peak_memory_kb(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
  return status_field(path, "VmHWM");
}

// Prints prefix_cpu_pct, prefix_wakeups_per_s and prefix_threads for the
// interval between a and b.
static void print_usage(const char* prefix, const Usage* a, const Usage* b, double ms) {
  printf("%s_cpu_pct=%.3f\n", prefix, 100.0 * (b->cpu_ms - a->cpu_ms) / ms);
  printf("%s_wakeups_per_s=%.1f\n", prefix, (double)(b->switches - a->switches) * 1e3 / ms);
  printf("%s_threads=%d\n", prefix, b->threads);
}

// A span of measuring: the process's usage, and the X server's when
// BENCH_XVFB_PID names it, since the pictures a program sends cost the server too.
typedef struct {
  double start_ms;
  Usage process, server;
} Span;

static pid_t server_pid;

static int span_begin(Span* s, pid_t pid) {
  if (server_pid > 0) read_usage(server_pid, &s->server);
  s->start_ms = now_ms();
  return read_usage(pid, &s->process);
}

// Prints the span's figures under prefix; 0 when the process has ended.
static int span_end(const Span* s, pid_t pid, const char* prefix) {
  Usage process, server;
  if (!read_usage(pid, &process)) return 0;
  const double ms = now_ms() - s->start_ms;
  print_usage(prefix, &s->process, &process, ms);
  if (server_pid > 0 && read_usage(server_pid, &server)) {
    printf("%s_server_cpu_pct=%.3f\n", prefix, 100.0 * (server.cpu_ms - s->server.cpu_ms) / ms);
  }
  return 1;
}

// ---- statistics ----

static int by_value(const void* a, const void* b) {
  const double x = *(const double*)a, y = *(const double*)b;
  return x < y ? -1 : x > y;
}

// The q-quantile of n sorted values, by the nearest rank.
static double quantile(const double* sorted, int n, double q) {
  int i = (int)(q * n + 0.5) - 1;
  if (i < 0) i = 0;
  if (i >= n) i = n - 1;
  return sorted[i];
}

static void print_spread(const char* name, double* v, int n) {
  if (n == 0) return;
  qsort(v, (size_t)n, sizeof *v, by_value);
  printf(
      "%s_n=%d\n%s_median_ms=%.2f\n%s_min_ms=%.2f\n%s_p10_ms=%.2f\n%s_p90_ms=%.2f\n"
      "%s_max_ms=%.2f\n",
      name, n, name, quantile(v, n, 0.5), name, v[0], name, quantile(v, n, 0.1), name,
      quantile(v, n, 0.9), name, v[n - 1]);
}

// ---- the X side ----

static Display* dpy;
static Window root;
static int damage_event_base;
static Window watched[MAX_WATCHED];  // top-level windows made since the launch
static int watched_count;
static Window win;  // the program's window, once it is mapped

// Damage on the program's window since the counters were last cleared.
static struct {
  long rects;
  long frames;
  double last_ms;    // arrival of the latest rectangle
  double first_ms;   // arrival of the first rectangle after the window was mapped
  double splash_ms;  // arrival of the first rectangle whose frame shows the start-up line
  double editor_ms;  // and of the first whose frame shows the main menu's title
  double map_ms;
} seen;

static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

static void watch(Window w) {
  if (watched_count == MAX_WATCHED) return;
  watched[watched_count++] = w;
  XDamageCreate(dpy, w, XDamageReportRawRectangles);
  XSelectInput(dpy, w, StructureNotifyMask);
}

static int is_watched(Window w) {
  for (int i = 0; i < watched_count; ++i)
    if (watched[i] == w) return 1;
  return 0;
}

static Bool is_damage(Display* d, XEvent* e, XPointer found) {
  (void)d;
  if (e->type == damage_event_base + XDamageNotify) *(int*)found = 1;
  return False;
}

enum { YELLOW = 1, OTHER = 2 };

// What the band of text at (x, y) shows besides black: YELLOW (colour 14, of
// the start-up line, the main menu's title and the font's dots) and OTHER
// colours (the editor's grid), as bits.
static int band_shows(int x_px, int y_px, int w_px) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, win, &a)) return 0;
  int scale = a.width / SCREEN_W < a.height / SCREEN_H ? a.width / SCREEN_W : a.height / SCREEN_H;
  if (scale < 1) return 0;
  const int left = (a.width - SCREEN_W * scale) / 2, top = (a.height - SCREEN_H * scale) / 2;
  XImage* image =
      XGetImage(dpy, win, left + x_px * scale, top + y_px * scale, (unsigned)(w_px * scale),
                (unsigned)(TEXT_H * scale), AllPlanes, ZPixmap);
  if (image == NULL) return 0;
  int shows = 0;
  for (int y = 0; y < image->height && shows != (YELLOW | OTHER); ++y) {
    for (int x = 0; x < image->width && shows != (YELLOW | OTHER); ++x) {
      const unsigned long rgb = XGetPixel(image, x, y) & 0xFFFFFF;
      if (rgb == 0xFFFF55)
        shows |= YELLOW;
      else if (rgb != 0)
        shows |= OTHER;
    }
  }
  XDestroyImage(image);
  return shows;
}

static void on_damage(const XDamageNotifyEvent* e, double t) {
  if (win == 0 || e->drawable != win) return;
  if (seen.rects == 0 || t - seen.last_ms > FRAME_GAP_MS) ++seen.frames;
  ++seen.rects;
  seen.last_ms = t;
  if (seen.first_ms == 0) seen.first_ms = t;
  if (seen.editor_ms != 0) return;
  // Image reads are answered after every event the server sent before them,
  // so when no damage is queued behind this one, the picture is its frame's.
  if (XEventsQueued(dpy, QueuedAfterReading) > 0) return;
  const int title = (band_shows(0, 0, TITLE_W) & YELLOW) != 0;
  const int line = !title && band_shows(SPLASH_X, SPLASH_Y, SPLASH_W) == YELLOW;
  int later = 0;
  XEvent scratch;
  XCheckIfEvent(dpy, &scratch, is_damage, (XPointer)&later);
  if (later) return;
  if (title) seen.editor_ms = t;
  if (line && seen.splash_ms == 0) seen.splash_ms = t;
}

static void handle(XEvent* e, double t) {
  if (e->type == CreateNotify && e->xcreatewindow.parent == root) {
    watch(e->xcreatewindow.window);
  } else if (e->type == MapNotify && win == 0 && is_watched(e->xmap.window)) {
    win = e->xmap.window;
    seen.map_ms = t;
  } else if (e->type == damage_event_base + XDamageNotify) {
    on_damage((XDamageNotifyEvent*)e, t);
  }
}

// Handles events until the deadline (absolute, in ms of now_ms).
static void pump_until(double deadline_ms) {
  for (;;) {
    while (XPending(dpy) > 0) {
      XEvent e;
      XNextEvent(dpy, &e);
      handle(&e, now_ms());
    }
    const double left = deadline_ms - now_ms();
    if (left <= 0) return;
    struct pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, (int)(left + 0.999));
  }
}

// Handles events until the window has had no damage for QUIET_MS.
static int pump_until_quiet(void) {
  const double end = now_ms() + STEP_LIMIT_MS;
  double from = now_ms();
  while (now_ms() < end) {
    pump_until(now_ms() + 10);
    if (seen.last_ms > from) from = seen.last_ms;
    if (now_ms() - from >= QUIET_MS) return 1;
  }
  return 0;
}

// ---- the program under test ----

static pid_t child;

static int child_running(void) {
  if (child <= 0) return 0;
  int status;
  if (waitpid(child, &status, WNOHANG) == 0) return 1;
  child = 0;
  return 0;
}

static void stop_child(void) {
  if (child <= 0) return;
  kill(child, SIGKILL);
  waitpid(child, NULL, 0);
  child = 0;
}

static void launch(const char* program) {
  XSync(dpy, False);
  pump_until(now_ms());
  watched_count = 0;
  win = 0;
  memset(&seen, 0, sizeof seen);
  child = fork();
  if (child == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    execl(program, "pixor", (char*)NULL);
    _exit(127);
  }
  if (child < 0) die("cannot fork");
}

// Waits for the main menu; the times from exec (t0) of start-up i go into the
// arrays, the start-up line's (as the next of the splashes already there) only
// when a frame showed it before the menu. 1 when one did.
static int measure_start(const char* program, int i, double* map, double* first, double* splash,
                         int splashes, double* editor) {
  const double t0 = now_ms();
  launch(program);
  const double end = t0 + STEP_LIMIT_MS;
  while (seen.editor_ms == 0 && now_ms() < end && child_running()) pump_until(now_ms() + 5);
  if (seen.editor_ms == 0) die("the main menu did not show");
  map[i] = seen.map_ms - t0;
  first[i] = seen.first_ms - t0;
  editor[i] = seen.editor_ms - t0;
  if (seen.splash_ms == 0) return 0;
  splash[splashes] = seen.splash_ms - t0;
  return 1;
}

static KeyCode keycode(KeySym sym) {
  const KeyCode k = XKeysymToKeycode(dpy, sym);
  if (k == 0) die("no key code for an arrow key");
  return k;
}

// Right and Left in turn in the main menu, each moving the editing cursor (and
// the pointer with it) one dot; the time from the press to the first damage.
static int key_latencies(double* out, int presses) {
  const KeyCode right = keycode(XK_Right), left = keycode(XK_Left);
  int n = 0;
  for (int i = 0; i < presses; ++i) {
    if (!pump_until_quiet() || !child_running()) break;
    const KeyCode k = i % 2 == 0 ? right : left;
    const long before = seen.rects;
    seen.first_ms = 0;
    const double t0 = now_ms();
    XTestFakeKeyEvent(dpy, k, True, CurrentTime);
    XFlush(dpy);
    const double end = t0 + STEP_LIMIT_MS;
    while (seen.rects == before && now_ms() < end) pump_until(now_ms() + 1);
    XTestFakeKeyEvent(dpy, k, False, CurrentTime);
    XFlush(dpy);
    if (seen.rects == before) break;
    // The first rectangle's arrival: seen.last_ms may already be a later one.
    out[n++] = seen.first_ms - t0;
  }
  return n;
}

static void move_pointer_to_window(void) {
  XWindowAttributes a;
  XGetWindowAttributes(dpy, win, &a);
  int x, y;
  Window unused;
  XTranslateCoordinates(dpy, win, root, a.width / 2, a.height / 2, &x, &y, &unused);
  XTestFakeMotionEvent(dpy, -1, x, y, CurrentTime);
}

static int title_is(const char* prefix) {
  char* name = NULL;
  int same = 0;
  if (XFetchName(dpy, win, &name) && name != NULL) {
    same = strncmp(name, prefix, strlen(prefix)) == 0;
    XFree(name);
  }
  return same;
}

static void measure_mouse(double seconds);

static void mode_window(const char* program, double seconds, int presses, int starts) {
  double* map = calloc((size_t)starts, sizeof(double));
  double* first = calloc((size_t)starts, sizeof(double));
  double* splash = calloc((size_t)starts, sizeof(double));
  double* editor = calloc((size_t)starts, sizeof(double));
  double* keys = calloc((size_t)presses, sizeof(double));
  if (map == NULL || first == NULL || splash == NULL || editor == NULL || keys == NULL)
    die("out of memory");
  int splashes = 0;
  for (int i = 0; i < starts; ++i) {
    if (i > 0) stop_child();
    splashes += measure_start(program, i, map, first, splash, splashes, editor);
  }
  print_spread("start_map", map, starts);
  print_spread("start_first_frame", first, starts);
  printf("start_splash_shown=%d\n", splashes);
  print_spread("start_splash", splash, splashes);
  print_spread("start_menu", editor, starts);

  if (!pump_until_quiet() || !child_running()) die("the main menu did not settle");
  sleep_ms(500);

  Span span;
  long frames = seen.frames;
  if (!span_begin(&span, child)) die("cannot read /proc");
  pump_until(span.start_ms + seconds * 1e3);
  if (!span_end(&span, child, "idle")) die("the program ended while idle");
  printf("idle_frames=%ld\n", seen.frames - frames);

  XSetInputFocus(dpy, win, RevertToParent, CurrentTime);
  XSync(dpy, False);
  const int n = key_latencies(keys, presses);
  if (n < presses) fprintf(stderr, "window_probe: only %d of %d presses showed\n", n, presses);
  print_spread("key", keys, n);

  measure_mouse(seconds);
  printf("peak_kb=%ld\n", peak_memory_kb(child));
  stop_child();
}

// Captures the mouse with a click (not passed on), then moves it without pause for
// seconds: the program's CPU, frames and damage rectangles a second.
static void measure_mouse(double seconds) {
  pump_until_quiet();
  move_pointer_to_window();
  XTestFakeButtonEvent(dpy, 1, True, CurrentTime);
  XTestFakeButtonEvent(dpy, 1, False, CurrentTime);
  XFlush(dpy);
  const double captured_by = now_ms() + STEP_LIMIT_MS;
  while (title_is("Pixor - click") && now_ms() < captured_by) pump_until(now_ms() + 10);
  if (title_is("Pixor - click")) die("the click did not capture the mouse");
  pump_until_quiet();

  Span span;
  const long frames = seen.frames;
  const long rects = seen.rects;
  span_begin(&span, child);
  const double end = span.start_ms + seconds * 1e3;
  long moves = 0;
  for (double next = span.start_ms; next < end; next += MOVE_INTERVAL_MS) {
    const int dx = (moves / MOVES_PER_SWEEP) % 2 == 0 ? MOVE_PX : -MOVE_PX;
    XTestFakeRelativeMotionEvent(dpy, dx, 0, CurrentTime);
    XFlush(dpy);
    ++moves;
    pump_until(next + MOVE_INTERVAL_MS);
  }
  const double ms = now_ms() - span.start_ms;
  if (!span_end(&span, child, "mouse")) die("the program ended while the mouse moved");
  printf("mouse_moves_per_s=%.1f\n", (double)moves * 1e3 / ms);
  printf("mouse_fps=%.1f\n", (double)(seen.frames - frames) * 1e3 / ms);
  printf("mouse_damage_rects_per_s=%.1f\n", (double)(seen.rects - rects) * 1e3 / ms);
}

// The figures that bench/window_bench.sh sets beside its floor: STARTS start-ups to
// the first frame (the main menu's, or the floor's with its yellow bar), then the
// mouse moving in the last one.
static void mode_moving(const char* program, double seconds, int starts) {
  double* map = calloc((size_t)starts, sizeof(double));
  double* first = calloc((size_t)starts, sizeof(double));
  double* splash = calloc((size_t)starts, sizeof(double));
  double* editor = calloc((size_t)starts, sizeof(double));
  if (map == NULL || first == NULL || splash == NULL || editor == NULL) die("out of memory");
  for (int i = 0, splashes = 0; i < starts; ++i) {
    if (i > 0) stop_child();
    splashes += measure_start(program, i, map, first, splash, splashes, editor);
  }
  print_spread("start_first_frame", first, starts);
  print_spread("start_menu", editor, starts);
  measure_mouse(seconds);
  stop_child();
}

static void open_display(void) {
  dpy = XOpenDisplay(NULL);
  if (dpy == NULL) die("cannot open the display");
  XSetErrorHandler(ignore_errors);
  root = DefaultRootWindow(dpy);
  int error_base, major, minor;
  if (!XDamageQueryExtension(dpy, &damage_event_base, &error_base)) die("no XDamage");
  if (!XTestQueryExtension(dpy, &error_base, &error_base, &major, &minor)) die("no XTest");
  XSelectInput(dpy, root, SubstructureNotifyMask);
  XSync(dpy, False);
}

static void mode_idle(pid_t pid, double seconds) {
  Span span;
  if (!span_begin(&span, pid)) die("no such process");
  sleep_ms(seconds * 1e3);
  if (!span_end(&span, pid, "idle")) die("the process ended");
  printf("peak_kb=%ld\n", peak_memory_kb(pid));
}

static void mode_maxrss(char** argv) {
  const double t = now_ms();
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv);
    _exit(127);
  }
  if (pid < 0) die("cannot fork");
  int status = 0;
  struct rusage r;
  if (wait4(pid, &status, 0, &r) != pid) die("wait4 failed");
  printf("run_ms=%.0f\n", now_ms() - t);
  printf("status=%d\n", WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  printf("peak_kb=%ld\n", r.ru_maxrss);
}

int main(int argc, char** argv) {
  setvbuf(stdout, NULL, _IOLBF, 0);
  const char* server = getenv("BENCH_XVFB_PID");
  if (server != NULL) server_pid = (pid_t)atoi(server);
  if (argc == 6 && strcmp(argv[1], "window") == 0) {
    const int presses = atoi(argv[4]), starts = atoi(argv[5]);
    if (presses < 1 || presses > MAX_PRESSES || starts < 1) die("bad counts");
    open_display();
    atexit(stop_child);
    mode_window(argv[2], atof(argv[3]), presses, starts);
  } else if (argc == 5 && strcmp(argv[1], "moving") == 0) {
    const int starts = atoi(argv[4]);
    if (starts < 1) die("bad counts");
    open_display();
    atexit(stop_child);
    mode_moving(argv[2], atof(argv[3]), starts);
  } else if (argc == 4 && strcmp(argv[1], "idle") == 0) {
    mode_idle((pid_t)atoi(argv[2]), atof(argv[3]));
  } else if (argc >= 3 && strcmp(argv[1], "maxrss") == 0) {
    mode_maxrss(argv + 2);
  } else {
    fprintf(stderr,
            "usage: window_probe window PIXOR SECONDS PRESSES STARTS\n"
            "       window_probe moving PROGRAM SECONDS STARTS\n"
            "       window_probe idle PID SECONDS\n"
            "       window_probe maxrss CMD [ARG...]\n");
    return 2;
  }
  return 0;
}
