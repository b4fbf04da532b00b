// The view of the camera.
#include "shell/camera.h"

#include "platform/gl.h"

void LoadView() {
  glLoadIdentity();
  // GL applies the last call first: a point is moved, then turned about z, y and x.
  glRotatef(-g_level.view_angles[0], 1.0f, 0.0f, 0.0f);
  glRotatef(-g_level.view_angles[1], 0.0f, 1.0f, 0.0f);
  glRotatef(-g_level.view_angles[2], 0.0f, 0.0f, 1.0f);
  glTranslatef(-g_level.view_origin[0], -g_level.view_origin[1], -g_level.view_origin[2]);
}
