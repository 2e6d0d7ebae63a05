const hamburger = document.getElementById('hamburger');
const overlay = document.getElementById('sidebar-overlay');

function toggleSidebar() {
  const open = document.getElementById('sidebar').classList.toggle('open');
  overlay.classList.toggle('open', open);
  hamburger.setAttribute('aria-expanded', open);
}

hamburger.addEventListener('click', toggleSidebar);
overlay.addEventListener('click', toggleSidebar);
