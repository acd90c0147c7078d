/* SPDX-License-Identifier: MIT */
int wrap_check(void);

int main(void) { return wrap_check(); }
