// SPDX-License-Identifier: MIT
// The charting library formats numbers in navigator.language and throws
// when it loads if that is no language tag: WebKit under the common
// LANG=C.UTF-8 reports "C". The page then gives it en-US. Loaded before
// the library.
'use strict';

(function () {
  try {
    new Intl.NumberFormat(navigator.language);
  } catch (e) {
    Object.defineProperty(navigator, 'language', { value: 'en-US', configurable: true });
  }
})();
