import MountReport from "./mount-report";

export default function Home() {
  return (
    <main>
      <img src="/varnek.svg" alt="" width={64} height={64} />
      <h1>Varnek</h1>
      <p>Aplicación Next.js servida por el servidor local.</p>
      <MountReport />
    </main>
  );
}
