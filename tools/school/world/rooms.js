// A room: { id, label, campus }. The label begins with one of its campus's two-letter codes.
const roomsPerCampus = 100;

const campusCodes = { kerlo: ['KE', 'KE', 'KX'], valmor: ['VA'], durais: ['DQ', 'DT', 'DZ'] };
const namedRooms = { 21: 'Amphi Pénélope', 26: "Salle d'études", 31: 'Labo R&D <réseaux>' };

export const campuses = Object.keys(campusCodes);

function label(code, index) {
  if (namedRooms[index]) return `${code} ${namedRooms[index]}`;
  const building = 'ABCDE'[index % 5];
  return `${code}-${building}${Math.floor(index / 25)}${String(index % 25).padStart(2, '0')}`;
}

export const rooms = Object.entries(campusCodes).flatMap(([campus, codes], campusIndex) =>
  Array.from({ length: roomsPerCampus }, (_, index) => ({
    id: String(500 + campusIndex * roomsPerCampus + index),
    label: label(codes[index % codes.length], index),
    campus,
  })),
);

export const roomById = (id) => rooms.find((room) => room.id === id);
