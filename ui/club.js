/* The club panels and the picture builder of the career view (VNKClub, VNKImg) come with the
   career view; until then this script publishes nothing. */
(function () {
  'use strict';
})();
