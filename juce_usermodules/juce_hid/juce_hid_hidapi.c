/* The function layer is plain C; it is compiled on its own, without the framework. */
#include "hid/hidapi_linux.c"
