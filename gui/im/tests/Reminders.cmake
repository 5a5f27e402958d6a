# Under Xvfb with openbox: a notice never changes the active window.
palvo_add_test(ReminderX11_test
  SOURCES ReminderX11_test.cpp
  LIBS Palvo::GuiIm Palvo::TestSupport)
add_dependencies(ReminderX11_test palvo-xselection)
