// The floor of bench/window_bench.sh: a bare SDL2 program doing the least that
// Pixor's window does. It opens a window of the size Pixor opens (640 x 480 at the
// largest whole scale that fits the display), draws into the window's own surface
// and, while the captured mouse moves, moves a block, sending only the rectangles
// that changed, at most once per display refresh. An idle poll sleeps until the
// next event or frame. A click captures the mouse, as in Pixor.
//
// Its first frame shows a yellow bar where Pixor's main menu has its title, so the
// probe times both programs' start-up to the same kind of frame.
#include <SDL.h>
#include <stdio.h>

enum {
  SCREEN_W = 640,
  SCREEN_H = 480,
  BLOCK_PX = 16,   // the block, in screen pixels (Pixor's pointer is 16 x 16)
  TITLE_W = 264,   // the yellow bar, like the main menu's title at (0, 0)
  TITLE_H = 8,
  DEFAULT_REFRESH_HZ = 60,
};

static SDL_Window* window;
static SDL_Surface* surface;
static int scale = 1;

static void fill(int x, int y, int w, int h, Uint32 rgb) {
  const SDL_Rect r = {x * scale, y * scale, w * scale, h * scale};
  SDL_FillRect(surface, &r, rgb);
}

int main(int argc, char** argv) {
  (void)argc;
  (void)argv;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Rect desktop = {0, 0, SCREEN_W, SCREEN_H};
  SDL_GetDisplayUsableBounds(0, &desktop);
  scale = desktop.w / SCREEN_W < desktop.h / SCREEN_H ? desktop.w / SCREEN_W : desktop.h / SCREEN_H;
  if (scale < 1) scale = 1;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  window = SDL_CreateWindow("Pixor - click to capture the mouse", SDL_WINDOWPOS_CENTERED,
                            SDL_WINDOWPOS_CENTERED, SCREEN_W * scale, SCREEN_H * scale, 0);
  if (window == NULL || (surface = SDL_GetWindowSurface(window)) == NULL) {
    fprintf(stderr, "window_floor: %s\n", SDL_GetError());
    return 1;
  }
  Uint32 frame_interval_ms = 1000 / DEFAULT_REFRESH_HZ;
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0) {
    frame_interval_ms = 1000 / (Uint32)mode.refresh_rate;
  }
  const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
  const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
  fill(0, 0, SCREEN_W, SCREEN_H, black);
  fill(0, 0, TITLE_W, TITLE_H, SDL_MapRGB(surface->format, 0xFF, 0xFF, 0x55));
  int x = SCREEN_W / 2, y = SCREEN_H / 2;
  fill(x, y, BLOCK_PX, BLOCK_PX, white);
  SDL_UpdateWindowSurface(window);

  // The rectangle that changed since the last frame, in window pixels.
  SDL_Rect dirty = {0, 0, 0, 0};
  Uint32 last_frame_ms = SDL_GetTicks();
  for (;;) {
    SDL_Event e;
    int wait = -1;
    if (dirty.w > 0) {
      const Uint32 since = SDL_GetTicks() - last_frame_ms;
      wait = since >= frame_interval_ms ? 0 : (int)(frame_interval_ms - since);
    }
    if (wait != 0 && (wait < 0 ? SDL_WaitEvent(&e) : SDL_WaitEventTimeout(&e, wait))) {
      do {
        if (e.type == SDL_QUIT) return 0;
        if (e.type == SDL_MOUSEBUTTONDOWN && !SDL_GetRelativeMouseMode()) {
          SDL_SetRelativeMouseMode(SDL_TRUE);
          SDL_SetWindowTitle(window, "Pixor floor");
        } else if (e.type == SDL_MOUSEMOTION && SDL_GetRelativeMouseMode()) {
          const SDL_Rect old = {x * scale, y * scale, BLOCK_PX * scale, BLOCK_PX * scale};
          fill(x, y, BLOCK_PX, BLOCK_PX, black);
          x += e.motion.xrel / scale;
          y += e.motion.yrel / scale;
          x = x < 0 ? 0 : x > SCREEN_W - BLOCK_PX ? SCREEN_W - BLOCK_PX : x;
          y = y < 0 ? 0 : y > SCREEN_H - BLOCK_PX ? SCREEN_H - BLOCK_PX : y;
          fill(x, y, BLOCK_PX, BLOCK_PX, white);
          const SDL_Rect now = {x * scale, y * scale, BLOCK_PX * scale, BLOCK_PX * scale};
          SDL_Rect both;
          SDL_UnionRect(&old, &now, &both);
          if (dirty.w > 0) SDL_UnionRect(&dirty, &both, &dirty);
          else dirty = both;
        }
      } while (SDL_PollEvent(&e));
      continue;
    }
    if (dirty.w > 0) {
      SDL_UpdateWindowSurfaceRects(window, &dirty, 1);
      dirty.w = 0;
      last_frame_ms = SDL_GetTicks();
    }
  }
}
