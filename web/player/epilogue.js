  customElements.define('lumivera-player', LumiveraPlayer);
})();
