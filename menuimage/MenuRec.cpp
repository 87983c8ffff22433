/*
 * Keeps the one shared item table, built on the first call.
 */
#include "menuimage/MenuRec.h"

TMenuItems& MenuItems() {
  static TMenuItems items;
  return items;
}
